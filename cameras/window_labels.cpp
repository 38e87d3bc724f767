#include "cameras/window_labels.h"

#include <array>
#include <charconv>

namespace velmora {

std::string VersionLabelText(std::string_view versionText) {
    std::string label = "Version :";
    // A project version may name fewer than four numbers; the rest are 0.
    std::array<int, 4> numbers{};
    std::size_t count = 0;
    const char* at = versionText.data();
    const char* const end = at + versionText.size();
    while (at != end) {
        if (count == numbers.size()) {
            return label;
        }
        const auto [next, error] = std::from_chars(at, end, numbers[count]);
        if (error != std::errc() || numbers[count] < 0) {
            return label;
        }
        ++count;
        at = next;
        if (at != end && (*at != '.' || ++at == end)) {
            return label;
        }
    }
    if (count == 0) {
        return label;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        label += (i == 0 ? "" : ".") + std::to_string(numbers[i]);
    }
    return label;
}

std::string_view ModeLabelText(bool adminMode) {
    return adminMode ? "ADMIN MODE" : "NORMAL MODE";
}

}  // namespace velmora
