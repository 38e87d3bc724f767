#include "update/fail_reasons.h"

namespace velmora {

namespace {

std::string Acknowledged(std::uint64_t acknowledged, std::uint64_t total) {
    return " with " + std::to_string(acknowledged) + " of " + std::to_string(total) +
           " bytes acknowledged";
}

}  // namespace

std::string ConnectionResetReason(std::uint64_t acknowledged, std::uint64_t total) {
    return "connection reset" + Acknowledged(acknowledged, total);
}

std::string ConnectionClosedReason(std::uint64_t acknowledged, std::uint64_t total) {
    return "connection closed by the camera" + Acknowledged(acknowledged, total);
}

std::string ConnectionLostReason(std::string_view error, std::uint64_t acknowledged,
                                 std::uint64_t total) {
    return "connection lost (" + std::string(error) + ")" + Acknowledged(acknowledged, total);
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
