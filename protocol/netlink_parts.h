#pragma once

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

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

// Calls `visit(type, payload)` for each attribute; false when one overruns.
template <typename Visit>
bool ForEachNetlinkAttribute(NetlinkBytes bytes, Visit visit) {
    std::size_t offset = 0;
    while (offset + sizeof(rtattr) <= bytes.size()) {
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
// one overruns it.
template <typename Visit>
bool ForEachNetlinkMessage(NetlinkBytes bytes, Visit visit) {
    std::size_t offset = 0;
    while (offset + sizeof(nlmsghdr) <= bytes.size()) {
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

}  // namespace velmora
