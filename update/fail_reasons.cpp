#include "update/fail_reasons.h"

namespace velmora {

std::string ConnectionResetReason(std::uint64_t unacknowledged) {
    return "connection reset with " + std::to_string(unacknowledged) + " bytes unacknowledged";
}

std::string NoWriteProgressReason(std::chrono::milliseconds waited) {
    // Whole seconds as such; shorter waits (tests, tuning) keep their tenths.
    const auto ms = waited.count();
    std::string seconds = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        seconds += "." + std::to_string((ms % 1000) / 100);
    }
    return "no write progress for " + seconds +
           " s \u2014 the camera may still be writing; do not power it off; search again in a "
           "few minutes";
}

}  // namespace velmora
