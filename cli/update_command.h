#pragma once

#include <optional>
#include <string_view>

#include <QStringList>

#include "protocol/search_packet.h"

namespace velmora::cli {

// `velmora-cli update --file FW.bin --mac MAC [--mac MAC...]`: searches, then
// uploads the file to the named cameras at once, as UPDATE does, with a line per
// progress step of each camera. Exit 0 when every camera finished, 1 when any
// failed, 2 when nothing could be started.
int RunUpdateCommand(const QStringList& arguments);

}  // namespace velmora::cli
