#include "mac/mac_text.h"

#include <algorithm>
#include <cstddef>

#include "protocol/address_text.h"

namespace velmora {
namespace {

// A blank place of the masked field reads as 0.
int DigitValue(char digit) {
    return std::max(0, HexDigit(digit));
}

std::uint8_t GroupValue(std::string_view group) {
    const int high = group.empty() ? 0 : DigitValue(group[0]);
    const int low = group.size() < 2 ? 0 : DigitValue(group[1]);
    return static_cast<std::uint8_t>(high * 16 + low);
}

}  // namespace

MacAddress ParseMacText(std::string_view text) {
    MacAddress mac{};
    std::size_t filled = 0;
    while (filled < mac.size() && !text.empty()) {
        const std::size_t end = std::min(text.find(':'), text.size());
        if (end != 0) {
            mac[filled++] = GroupValue(text.substr(0, end));
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return mac;
}

std::string InitialMacText(const MacAddress& cameraMac) {
    const bool allZeros = std::ranges::all_of(cameraMac, [](std::uint8_t b) { return b == 0x00; });
    const bool allOnes = std::ranges::all_of(cameraMac, [](std::uint8_t b) { return b == 0xFF; });
    if (allZeros || allOnes) {
        return std::string(kDefaultMacText);
    }
    return FormatMacText(cameraMac);
}

std::string_view GroupPresetText(bool checked) {
    return checked ? kDefaultMacText : kOtherGroupMacText;
}

}  // namespace velmora
