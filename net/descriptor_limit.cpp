#include "net/descriptor_limit.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmora {

std::uint64_t RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::fprintf(stderr, "descriptor limit unknown: %s\n", std::strerror(errno));
        return 0;
    }
    if (limit.rlim_cur == RLIM_INFINITY ||
        (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur >= limit.rlim_max)) {
        return limit.rlim_cur;
    }
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
        std::fprintf(stderr, "descriptor limit stays at %llu: %s\n",
                     static_cast<unsigned long long>(limit.rlim_cur), std::strerror(errno));
        return limit.rlim_cur;
    }
    return raised.rlim_cur;
}

std::uint64_t FreeDescriptors() {
    constexpr std::uint64_t kUnknown = 1U << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kUnknown;
    }
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return kUnknown;
    }
    std::uint64_t open = 0;
    while (const dirent* entry = ::readdir(folder)) {
        open += entry->d_name[0] == '.' ? 0U : 1U;
    }
    ::closedir(folder);
    // The listing's own descriptor was counted and is closed again.
    open = open > 0 ? open - 1 : 0;
    return limit.rlim_cur > open ? limit.rlim_cur - open : 0;
}

}  // namespace velmora
