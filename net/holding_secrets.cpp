#include "net/holding_secrets.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cstring>

namespace velmora {

std::optional<std::string> HoldingSecrets() {
    if (prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L) != 0) {
        return std::string("cannot make the process undumpable: ") + std::strerror(errno);
    }
    return std::nullopt;
}

bool ProcessIsDumpable() {
    return prctl(PR_GET_DUMPABLE, 0L, 0L, 0L, 0L) == 1;
}

}  // namespace velmora
