#include "camsim/link_listing.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "protocol/netlink_parts.h"
#include "protocol/unique_fd.h"

namespace velmora::camsim {
namespace {

using Bytes = NetlinkBytes;

std::string SystemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string TextOf(Bytes data) {
    std::string text(reinterpret_cast<const char*>(data.data()), data.size());
    return text.substr(0, text.find('\0'));
}

std::optional<NetworkLink> ReadLink(Bytes payload) {
    if (payload.size() < sizeof(ifinfomsg)) {
        return std::nullopt;
    }
    const auto info = ReadNetlink<ifinfomsg>(payload, 0);
    NetworkLink link;
    link.loopback = info.ifi_type == ARPHRD_LOOPBACK || (info.ifi_flags & IFF_LOOPBACK) != 0;
    bool kindWhole = true;
    const bool whole = ForEachNetlinkAttribute(
        payload.subspan(NetlinkAlign(sizeof(ifinfomsg))), [&](unsigned type, Bytes data) {
            if (type == IFLA_IFNAME) {
                link.name = TextOf(data);
            } else if (type == IFLA_LINKINFO) {
                kindWhole = ForEachNetlinkAttribute(data, [&](unsigned infoType, Bytes infoData) {
                    if (infoType == IFLA_INFO_KIND) {
                        link.kind = TextOf(infoData);
                    }
                });
            }
        });
    if (!whole || !kindWhole || link.name.empty()) {
        return std::nullopt;
    }
    return link;
}

}  // namespace

std::optional<std::string> ListNetworkLinks(std::vector<NetworkLink>& links) {
    links.clear();
    const UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd.valid()) {
        return SystemError("cannot open a netlink socket", errno);
    }
    // The kernel answers at once; the time-out only guards against a kernel that does not.
    const timeval timeout{2, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    constexpr std::uint32_t kSequence = 1;
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = kSequence;
    request.info.ifi_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
        return SystemError("cannot ask the kernel for the network links", errno);
    }

    const std::string malformed = "the kernel's list of network links is malformed";
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (true) {
        const ssize_t received = ::recv(fd.get(), buffer.data(), buffer.size(), MSG_TRUNC);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemError("cannot read the network links", errno);
        }
        if (static_cast<std::size_t>(received) > buffer.size()) {
            return malformed;
        }
        const Bytes bytes(buffer.data(), static_cast<std::size_t>(received));
        std::optional<std::string> ended;
        bool done = false;
        const bool whole = ForEachNetlinkMessage(bytes, [&](const nlmsghdr& header, Bytes payload) {
            if (done || header.nlmsg_seq != kSequence) {
                return;  // after the end, or not an answer to this request
            }
            if (header.nlmsg_type == NLMSG_DONE) {
                done = true;
            } else if (header.nlmsg_type == NLMSG_ERROR) {
                const int error = payload.size() >= sizeof(nlmsgerr)
                                      ? -ReadNetlink<nlmsgerr>(payload, 0).error
                                      : 0;
                ended = SystemError("the kernel refused to list the network links", error);
                done = true;
            } else if (header.nlmsg_type == RTM_NEWLINK) {
                if (auto link = ReadLink(payload)) {
                    links.push_back(std::move(*link));
                } else {
                    ended = malformed;
                    done = true;
                }
            }
        });
        if (!whole) {
            return malformed;
        }
        if (done) {
            return ended;
        }
    }
}

}  // namespace velmora::camsim
