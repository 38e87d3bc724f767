#pragma once

#include <chrono>
#include <functional>

namespace velmora::test {

// Processes events until the condition holds, at most for the time-out;
// returns whether it came to hold.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the event loop until a marker posted now has been handled: everything
// posted before it, and every socket already ready, has been dealt with too.
bool DrainPendingEvents(std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace velmora::test
