#include "net/neighbour_table.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "net/netlink_parts.h"
#include "protocol/unique_fd.h"

namespace velmora {

void NudgeNeighbour(const Ipv4Address& address) {
    const UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    std::memcpy(&to.sin_addr.s_addr, address.data(), address.size());
    const char nothing = 0;
    ::sendto(fd.get(), &nothing, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::optional<NeighbourEntry> ReadNeighbour(NetlinkBytes payload, std::uint64_t msPerTick) {
    if (payload.size() < sizeof(ndmsg)) {
        return std::nullopt;
    }
    const auto message = ReadNetlink<ndmsg>(payload, 0);
    NeighbourEntry entry;
    entry.failed = (message.ndm_state & NUD_FAILED) != 0;
    entry.incomplete = (message.ndm_state & NUD_INCOMPLETE) != 0;
    const bool answered =
        (message.ndm_state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT)) !=
        0;
    bool haveAddress = false;
    const bool whole = ForEachNetlinkAttribute(
        payload.subspan(NetlinkAlign(sizeof(ndmsg))), [&](unsigned type, NetlinkBytes data) {
            if (type == NDA_DST && data.size() == entry.address.size()) {
                std::memcpy(entry.address.data(), data.data(), data.size());
                haveAddress = true;
            } else if (type == NDA_LLADDR && data.size() == 6 && answered) {
                MacAddress mac;
                std::memcpy(mac.data(), data.data(), data.size());
                entry.mac = mac;
            } else if (type == NDA_CACHEINFO && data.size() >= sizeof(nda_cacheinfo)) {
                entry.confirmedAgoMs =
                    std::uint64_t{ReadNetlink<nda_cacheinfo>(data, 0).ndm_confirmed} * msPerTick;
            }
        });
    return whole && haveAddress ? std::optional(entry) : std::nullopt;
}

std::vector<NeighbourEntry> ReadNeighbourTable() {
    struct {
        nlmsghdr header;
        ndmsg message;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ndm_family = AF_INET;
    // The cache's times count the clock ticks of user space.
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const std::uint64_t msPerTick = ticks > 0 ? 1000U / static_cast<std::uint64_t>(ticks) : 10U;
    std::vector<NeighbourEntry> entries;
    // What could not be read is left out: the probe then cannot tell.
    DumpNetlink(request, RTM_NEWNEIGH, std::chrono::milliseconds(500), [&](NetlinkBytes payload) {
        if (auto entry = ReadNeighbour(payload, msPerTick)) {
            entries.push_back(*entry);
        }
        return true;
    });
    return entries;
}

}  // namespace velmora
