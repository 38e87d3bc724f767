#include "cameras/search_summary.h"

namespace velmora {

std::string WithThousands(std::size_t value) {
    std::string digits = std::to_string(value);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

std::string SearchSummaryText(std::size_t listed, std::size_t newCount, std::size_t goneCount,
                              bool firstSearch) {
    std::string text = WithThousands(listed) + (listed == 1 ? " camera" : " cameras");
    if (!firstSearch) {
        text += ": " + WithThousands(newCount) + " new, " + WithThousands(goneCount) + " gone";
    }
    return text;
}

}  // namespace velmora
