#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "protocol/unique_fd.h"

namespace velmora {

// Ends a worker that waits in poll on its socket and an eventfd: the flag goes
// down, the eventfd wakes the wait at once, and the thread is joined. Nothing
// when no worker runs.
inline void StopWorker(std::thread& worker, std::atomic<bool>& running, const UniqueFd& wake) {
    if (!worker.joinable()) {
        return;
    }
    running.store(false);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake.get(), &one, sizeof one);
    worker.join();
}

}  // namespace velmora
