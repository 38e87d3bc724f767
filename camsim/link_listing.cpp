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

#include "net/netlink_parts.h"
#include "protocol/unique_fd.h"

namespace velmora::camsim {
namespace {

using Bytes = NetlinkBytes;

std::string SystemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// The text ends at the first NUL; without one, find gives npos and substr keeps all the data.
std::string TextOf(Bytes data) {
    std::string text(reinterpret_cast<const char*>(data.data()), data.size());
    return text.substr(0, text.find('\0'));
}

// Gives nothing for a payload that is too short, a broken attribute list or a link without a name.
// A link without a kind is accepted.
std::optional<NetworkLink> ReadLink(Bytes payload) {
    if (payload.size() < sizeof(ifinfomsg)) {
        return std::nullopt;
    }
    const auto info = ReadNetlink<ifinfomsg>(payload, 0);
    NetworkLink link;
    link.loopback = info.ifi_type == ARPHRD_LOOPBACK || (info.ifi_flags & IFF_LOOPBACK) != 0;
    bool kindWhole = true;
    // ifinfomsg takes 16 bytes, already a multiple of netlink's 4, so the size check above also
    // covers this offset.
    const bool whole = ForEachNetlinkAttribute(
        payload.subspan(NetlinkAlign(sizeof(ifinfomsg))), [&](unsigned type, Bytes data) {
            if (type == IFLA_IFNAME) {
                link.name = TextOf(data);
            } else if (type == IFLA_LINKINFO) {
                // The kind sits one level down; the inner walk's result is kept so that a broken
                // nested list also rejects the link.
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
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    const NetlinkDumpEnd end =
        DumpNetlink(request, RTM_NEWLINK, std::chrono::seconds(2), [&](Bytes payload) {
            auto link = ReadLink(payload);
            if (link) {
                links.push_back(std::move(*link));
            }
            // False tells DumpNetlink that this reply could not be read.
            return link.has_value();
        });
    using How = NetlinkDumpEnd::How;
    switch (end.how) {
        case How::kDone:
            return std::nullopt;
        case How::kNoSocket:
            return SystemError("cannot open a netlink socket", end.error);
        case How::kCannotSend:
            return SystemError("cannot ask the kernel for the network links", end.error);
        case How::kCannotRead:
            return SystemError("cannot read the network links", end.error);
        case How::kRefused:
            return SystemError("the kernel refused to list the network links", end.error);
        case How::kMalformed:
            break;
    }
    return "the kernel's list of network links is malformed";
}

}  // namespace velmora::camsim
