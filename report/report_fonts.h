#pragma once

#include <optional>
#include <string>

namespace velmora {

// The faces a report is set in, from Debian's DejaVu packages (fonts-dejavu-core,
// fonts-dejavu-extra, which the package depends on), loaded by file so that the
// report looks the same whatever else a PC has installed. Loaded once per
// process; a face that is missing is the warning returned, and Qt's nearest
// face stands in.
std::optional<std::string> LoadReportFonts();

}  // namespace velmora
