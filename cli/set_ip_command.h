#pragma once

#include <QStringList>

namespace velmora::cli {

// `velmora-cli set-ip --mac MAC [--mac MAC...] --ip A.B.C.D [--continuous|--static]
// [--gateway G] [--netmask N] [--dns1 D] [--dns2 D]`: IP-CHANGE with the dialog
// answered from the options, then a new search that checks, camera by camera,
// that each answers with the address it was given. Exit 0 only when all do.
int RunSetIpCommand(const QStringList& arguments);

}  // namespace velmora::cli
