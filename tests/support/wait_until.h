#pragma once

#include <chrono>
#include <functional>

namespace velmora::test {

// Processes events until the condition holds, at most for the time-out;
// returns whether it came to hold.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace velmora::test
