#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/network_cards.h"
#include "protocol/search_packet.h"

namespace velmora {

// What a probe of one address found out on this PC's network.
enum class AddressState : std::uint8_t {
    kFree,        // asked and no one answered
    kInUse,       // a device answered for it
    kCannotTell,  // not asked, or the answer says nothing: a warning, never a refusal
};

struct AddressFinding {
    Ipv4Address address{};
    AddressState state = AddressState::kCannotTell;
    std::optional<MacAddress> holder;  // the link-layer address that answered
    std::string why;                   // for kCannotTell: the reason, for the operator

    friend bool operator==(const AddressFinding&, const AddressFinding&) = default;
};

// "cannot tell from this PC" and why, e.g. "10.0.9.5: cannot tell from this
// PC (no card of this PC is on its subnet)".
std::string CannotTellText(const AddressFinding& finding);

// The card an address is probed out of: one that resolves addresses (up, not
// loopback, not NOARP) and whose subnet holds it; nothing when none does.
std::optional<CardLink> ProbeCardFor(const Ipv4Address& address, std::span<const CardLink> links);

// arping's report of a reply from `address`: "Unicast reply from 10.0.2.15
// [02:11:22:33:44:55]  0.6ms"; the first replying link-layer address.
std::optional<MacAddress> ArpingReplyFrom(std::string_view output, const Ipv4Address& address);

// An entry of the kernel's neighbour table.
struct NeighbourEntry {
    Ipv4Address address{};
    std::optional<MacAddress> mac;
    bool failed = false;               // asked, and no one answered (NUD_FAILED)
    std::uint64_t confirmedAgoMs = 0;  // since a reply last confirmed it
    bool incomplete = false;           // asked, no answer yet (NUD_INCOMPLETE)
};

// The neighbour table's word on an address, read `sinceProbeMs` after the
// probe's datagram went out: only an entry confirmed after that counts, since
// an older one may belong to a device that left a moment ago. One still
// waiting for an answer after kNeighbourAnswerMs is free: on a LAN a device
// answers within milliseconds (the kernel gives up only after three seconds).
inline constexpr std::uint64_t kNeighbourAnswerMs = 200;
inline constexpr std::uint64_t kNeighbourClockSlackMs = 20;
AddressFinding JudgeNeighbour(const Ipv4Address& address,
                              const std::optional<NeighbourEntry>& entry,
                              std::uint64_t sinceProbeMs);

// A camera that is to take a new address.
struct AddressMove {
    MacAddress camera{};
    Ipv4Address from{};
    Ipv4Address to{};
};

struct AddressConflict {
    MacAddress camera{};
    Ipv4Address address{};
    MacAddress holder{};
    std::string text;  // "10.0.2.15 is in use by 02:11:22:33:44:55, not a listed camera"
};

// A listed camera and the address its last answer carries.
struct ListedAddress {
    MacAddress camera{};
    Ipv4Address address{};
};

// The moves onto an address another listed camera answers from, on any card:
// ARP cannot tell on loopback or a subnet this PC is not on, the directory
// can. The same command or plan may move that camera away first.
// "10.0.2.15 is already used by 02:11:22:33:44:55, which is not in the plan".
std::vector<AddressConflict> ListedAddressConflicts(std::span<const AddressMove> moves,
                                                    std::span<const ListedAddress> listed);

// The moves whose new address another device answers for: any answer from a
// link-layer address other than the camera's own, except for an address that
// a listed camera holds and the same command or plan moves away. `listed`
// holds the MAC of each listed camera.
std::vector<AddressConflict> FindConflicts(std::span<const AddressMove> moves,
                                           std::span<const AddressFinding> findings,
                                           std::span<const MacAddress> listed);

}  // namespace velmora
