#pragma once

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "protocol/unique_fd.h"

namespace velmora {

// Reading the kernel's rtnetlink answers from a byte buffer: the headers sit
// at 4-byte offsets, so they are copied out, never cast in place.
using NetlinkBytes = std::span<const std::uint8_t>;

constexpr std::size_t NetlinkAlign(std::size_t length) {
    return (length + 3) & ~std::size_t{3};
}

template <typename T>
T ReadNetlink(NetlinkBytes bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Calls `visit(type, payload)` for each attribute; false when one overruns
// the bytes or bytes too few for a header are left after the last.
template <typename Visit>
bool ForEachNetlinkAttribute(NetlinkBytes bytes, Visit visit) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (offset + sizeof(rtattr) > bytes.size()) {
            return false;
        }
        const auto attribute = ReadNetlink<rtattr>(bytes, offset);
        if (attribute.rta_len < sizeof(rtattr) || offset + attribute.rta_len > bytes.size()) {
            return false;
        }
        visit(static_cast<unsigned>(attribute.rta_type & NLA_TYPE_MASK),
              bytes.subspan(offset + sizeof(rtattr), attribute.rta_len - sizeof(rtattr)));
        offset += NetlinkAlign(attribute.rta_len);
    }
    return true;
}

// Calls `visit(header, payload)` for each message of one datagram; false when
// one overruns it or a cut header is left after the last.
template <typename Visit>
bool ForEachNetlinkMessage(NetlinkBytes bytes, Visit visit) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (offset + sizeof(nlmsghdr) > bytes.size()) {
            return false;
        }
        const auto header = ReadNetlink<nlmsghdr>(bytes, offset);
        if (header.nlmsg_len < sizeof(nlmsghdr) || offset + header.nlmsg_len > bytes.size()) {
            return false;
        }
        visit(header,
              bytes.subspan(offset + sizeof(nlmsghdr), header.nlmsg_len - sizeof(nlmsghdr)));
        offset += NetlinkAlign(header.nlmsg_len);
    }
    return true;
}

// How an rtnetlink dump ended; `error` is the errno where one says why.
struct NetlinkDumpEnd {
    enum class How { kDone, kNoSocket, kCannotSend, kCannotRead, kRefused, kMalformed };
    How how = How::kDone;
    int error = 0;
};

// Reads one datagram of the kernel's answer to the dump request `sequence`:
// calls `visit(payload)` for each message of `messageType` (false: one it
// cannot read), and says how the dump ended, or nothing while it goes on.
// Messages of another sequence answer no request of ours and are passed over,
// as is anything after the end.
template <typename Visit>
std::optional<NetlinkDumpEnd> ReadNetlinkDumpPart(NetlinkBytes datagram, std::uint32_t sequence,
                                                  std::uint16_t messageType, Visit& visit) {
    using How = NetlinkDumpEnd::How;
    std::optional<NetlinkDumpEnd> ended;
    const bool whole =
        ForEachNetlinkMessage(datagram, [&](const nlmsghdr& header, NetlinkBytes payload) {
            if (ended || header.nlmsg_seq != sequence) {
                return;
            }
            if (header.nlmsg_type == NLMSG_DONE) {
                ended = NetlinkDumpEnd{How::kDone, 0};
            } else if (header.nlmsg_type == NLMSG_ERROR) {
                ended = NetlinkDumpEnd{How::kRefused, payload.size() >= sizeof(nlmsgerr)
                                                          ? -ReadNetlink<nlmsgerr>(payload, 0).error
                                                          : 0};
            } else if (header.nlmsg_type == messageType && !visit(payload)) {
                ended = NetlinkDumpEnd{How::kMalformed, 0};
            }
        });
    return whole ? ended : NetlinkDumpEnd{How::kMalformed, 0};
}

// Asks the kernel for one dump (`request` starts with its nlmsghdr, flags
// NLM_F_REQUEST | NLM_F_DUMP, sequence 1) and calls `visit(payload)` for each
// message of `messageType` until the kernel says it is done; `visit` returns
// false for a message it cannot read. The kernel answers at once; `wait`
// only guards against one that does not.
template <typename Request, typename Visit>
NetlinkDumpEnd DumpNetlink(const Request& request, std::uint16_t messageType,
                           std::chrono::milliseconds wait, Visit visit) {
    using How = NetlinkDumpEnd::How;
    const UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd.valid()) {
        return {How::kNoSocket, errno};
    }
    const timeval timeout{static_cast<time_t>(wait.count() / 1000),
                          static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
        return {How::kCannotSend, errno};
    }
    const std::uint32_t sequence =
        ReadNetlink<nlmsghdr>(
            NetlinkBytes(reinterpret_cast<const std::uint8_t*>(&request), sizeof request), 0)
            .nlmsg_seq;
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t received = ::recv(fd.get(), buffer.data(), buffer.size(), MSG_TRUNC);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {How::kCannotRead, errno};
        }
        if (static_cast<std::size_t>(received) > buffer.size()) {
            return {How::kMalformed, 0};
        }
        const std::optional<NetlinkDumpEnd> ended =
            ReadNetlinkDumpPart(NetlinkBytes(buffer.data(), static_cast<std::size_t>(received)),
                                sequence, messageType, visit);
        if (ended) {
            return *ended;
        }
    }
}

}  // namespace velmora
