#pragma once

#include <string>
#include <string_view>

namespace velmora {

// "Version :" followed directly by the four numbers "%d.%d.%d.%d"; the label
// alone when the version text does not read as one to four numbers.
std::string VersionLabelText(std::string_view versionText);

std::string_view ModeLabelText(bool adminMode);

}  // namespace velmora
