#include "update/unacked_bytes.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace velmora {
namespace {

// The kernel's TCP states as TCP_INFO numbers them (net/tcp_states.h).
enum : std::uint8_t {
    kStateClose = 7,
    kStateCloseWait = 8,
    kStateLastAck = 9,
    kStateClosing = 11,
};

// Asked only of a connection that is gone: reading the error clears it, and
// the socket's owner may still want it while the connection lives.
int PendingError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : 0;
}

}  // namespace

std::optional<AckSample> SampleAcks(int socketDescriptor, std::uint64_t handedOver,
                                    int takenError) {
    if (socketDescriptor < 0) {
        return std::nullopt;
    }
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(socketDescriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return std::nullopt;
    }
    AckSample sample;
    const bool counted = length >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof(std::uint64_t);
    if (counted && info.tcpi_bytes_acked > 0) {
        sample.acked = info.tcpi_bytes_acked - 1;  // the SYN counts as one
    } else {
        int unacked = 0;
        if (::ioctl(socketDescriptor, SIOCOUTQ, &unacked) != 0 || unacked < 0) {
            return std::nullopt;
        }
        sample.acked = handedOver - std::min(handedOver, static_cast<std::uint64_t>(unacked));
    }
    switch (info.tcpi_state) {
        case kStateCloseWait:
        case kStateLastAck:
        case kStateClosing:
            sample.end = ConnectionEnd::kClosed;
            break;
        case kStateClose:
            // A reset after the peer's FIN reads as EPIPE; the owner may have
            // taken the error first, which leaves nothing to tell them apart.
            switch (const int error =
                        takenError != 0 ? takenError : PendingError(socketDescriptor)) {
                case 0:
                case ECONNRESET:
                    sample.end = ConnectionEnd::kReset;
                    break;
                case EPIPE:
                    sample.end = ConnectionEnd::kClosed;
                    break;
                default:
                    sample.end = ConnectionEnd::kFailed;
                    sample.error = error;
                    break;
            }
            break;
        default:
            break;
    }
    return sample;
}

}  // namespace velmora
