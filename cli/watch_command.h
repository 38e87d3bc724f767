#pragma once

#include <QStringList>

namespace velmora::cli {

// `velmora-cli watch`: searches until stopped and prints one line per event.
// Exit 0 when stopped by a signal or --for; 2 on bad usage or when the sockets
// could not start or the answers stopped for good.
int RunWatchCommand(const QStringList& arguments);

}  // namespace velmora::cli
