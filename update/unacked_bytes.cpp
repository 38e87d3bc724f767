#include "update/unacked_bytes.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace velmora {

std::optional<std::uint64_t> UnackedBytes(int socketDescriptor) {
    if (socketDescriptor < 0) {
        return std::nullopt;
    }
    int count = 0;
    if (::ioctl(socketDescriptor, SIOCOUTQ, &count) != 0 || count < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(count);
}

UnackedBytesWatch::UnackedBytesWatch(std::intptr_t socketDescriptor) {
    if (socketDescriptor >= 0 && socketDescriptor <= INT32_MAX) {
        m_fd.reset(::fcntl(static_cast<int>(socketDescriptor), F_DUPFD_CLOEXEC, 0));
    }
}

}  // namespace velmora
