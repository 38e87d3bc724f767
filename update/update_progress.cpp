#include "update/update_progress.h"

namespace velmora {

std::optional<std::string> UpdateColumnText(std::int32_t state, std::int32_t value) {
    switch (state) {
        case UPDATE_SENDING:
        case UPDATE_WRITE_PROGRESS:
            return std::to_string(value) + " %";
        case UPDATE_WRITING:
            return std::string(kUpdateWritingText);
        case UPDATE_FINISH:
            return std::string(kUpdateFinishText);
        case UPDATE_FAIL:
            return std::string(kUpdateFailText);
        default:
            return std::nullopt;
    }
}

std::optional<int> WritePercentOf(std::span<const std::uint8_t> datagram) {
    if (datagram.empty()) {
        return std::nullopt;
    }
    return static_cast<int>(static_cast<std::int8_t>(datagram.front()));
}

}  // namespace velmora
