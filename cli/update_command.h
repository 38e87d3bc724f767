#pragma once

#include <QStringList>

namespace velmora::cli {

// `velmora-cli update --file FW.bin --mac MAC [--mac MAC...]`: searches, then
// runs the firmware rollout on the named cameras, with a line per progress step
// of each camera, and proves each by a search after its reboot. Exit 0 when
// every camera is verified, 1 when any is not, 2 when nothing could be started.
int RunUpdateCommand(const QStringList& arguments);

}  // namespace velmora::cli
