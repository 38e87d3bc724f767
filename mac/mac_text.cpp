#include "mac/mac_text.h"

#include <algorithm>
#include <cstddef>

namespace velmora {
namespace {

int DigitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return 0;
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
