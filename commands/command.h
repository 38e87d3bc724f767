#pragma once

namespace velmora {

// What the operator asks for, whichever way: a button, the context menu or the
// command line. The window alone knows which control stands for which command.
enum class Command {
    kStart,
    kIpChange,
    kUpdate,
    kClear,
    kDelete,
    kWeb,
    kDhcp,
    kReboot,
    kAutoIp,
    kMac,
    kFactory,
    kBrowse,
};

}  // namespace velmora
