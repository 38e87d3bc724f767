#include "protocol/address_check.h"

#include <algorithm>

#include "protocol/address_text.h"

namespace velmora {

std::string CannotTellText(const AddressFinding& finding) {
    std::string text = FormatDottedAddress(finding.address) + ": cannot tell from this PC";
    if (!finding.why.empty()) {
        text += " (" + finding.why + ")";
    }
    return text;
}

std::optional<CardLink> ProbeCardFor(const Ipv4Address& address, std::span<const CardLink> links) {
    for (const CardLink& link : links) {
        if (!link.up || link.loopback || !link.resolves) {
            continue;
        }
        for (const Ipv4Subnet& subnet : link.subnets) {
            if (subnet.Contains(address)) {
                return link;
            }
        }
    }
    return std::nullopt;
}

std::optional<MacAddress> ArpingReplyFrom(std::string_view output, const Ipv4Address& address) {
    const std::string from = "reply from " + FormatDottedAddress(address) + " [";
    for (std::size_t at = output.find(from); at != std::string_view::npos;
         at = output.find(from, at + 1)) {
        const std::size_t start = at + from.size();
        const std::size_t end = output.find(']', start);
        if (end == std::string_view::npos) {
            break;
        }
        if (auto mac = ParseStrictMac(output.substr(start, end - start))) {
            return mac;
        }
    }
    return std::nullopt;
}

AddressFinding JudgeNeighbour(const Ipv4Address& address,
                              const std::optional<NeighbourEntry>& entry,
                              std::uint64_t sinceProbeMs) {
    AddressFinding finding;
    finding.address = address;
    if (!entry) {
        finding.why = "no answer and no neighbour entry";
        return finding;
    }
    if (entry->failed || (entry->incomplete && !entry->mac && sinceProbeMs >= kNeighbourAnswerMs)) {
        finding.state = AddressState::kFree;
        return finding;
    }
    // The table counts in clock ticks: a reply a moment after the nudge may
    // read as a tick or two before it.
    if (entry->mac && entry->confirmedAgoMs <= sinceProbeMs + kNeighbourClockSlackMs) {
        finding.state = AddressState::kInUse;
        finding.holder = entry->mac;
        return finding;
    }
    finding.why = entry->mac ? "only an entry older than the probe" : "no answer within the probe";
    return finding;
}

namespace {

// Another camera of the same command or plan leaves the address.
bool FreedByAnother(std::span<const AddressMove> moves, const AddressMove& move) {
    return std::any_of(moves.begin(), moves.end(), [&](const AddressMove& other) {
        return other.camera != move.camera && other.from == move.to && other.to != move.to;
    });
}

}  // namespace

std::vector<AddressConflict> ListedAddressConflicts(std::span<const AddressMove> moves,
                                                    std::span<const ListedAddress> listed) {
    std::vector<AddressConflict> conflicts;
    for (const AddressMove& move : moves) {
        if (move.to == move.from || FreedByAnother(moves, move)) {
            continue;
        }
        for (const ListedAddress& other : listed) {
            if (other.address == move.to && other.camera != move.camera) {
                conflicts.push_back({move.camera, move.to, other.camera,
                                     FormatDottedAddress(move.to) + " is already used by " +
                                         FormatMacColumn(other.camera) +
                                         ", which is not in the plan"});
                break;
            }
        }
    }
    return conflicts;
}

std::vector<AddressConflict> FindConflicts(std::span<const AddressMove> moves,
                                           std::span<const AddressFinding> findings,
                                           std::span<const MacAddress> listed) {
    std::vector<AddressConflict> conflicts;
    for (const AddressMove& move : moves) {
        if (move.to == move.from) {
            continue;  // keeping its address asks nothing new
        }
        const auto finding =
            std::find_if(findings.begin(), findings.end(),
                         [&](const AddressFinding& f) { return f.address == move.to; });
        if (finding == findings.end() || finding->state != AddressState::kInUse ||
            !finding->holder || *finding->holder == move.camera) {
            continue;
        }
        if (FreedByAnother(moves, move)) {
            continue;
        }
        const bool holderListed =
            std::find(listed.begin(), listed.end(), *finding->holder) != listed.end();
        conflicts.push_back({move.camera, move.to, *finding->holder,
                             FormatDottedAddress(move.to) + " is in use by " +
                                 FormatMacColumn(*finding->holder) +
                                 (holderListed ? ", a listed camera" : ", not a listed camera")});
    }
    return conflicts;
}

}  // namespace velmora
