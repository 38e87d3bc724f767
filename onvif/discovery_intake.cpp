#include "onvif/discovery_intake.h"

#include <variant>

namespace velmora::onvif {
namespace {

void CountDrop(DiscoveryDrop drop, OnvifSearchCounts& counts) {
    switch (drop) {
        case DiscoveryDrop::kOversized:
            ++counts.oversized;
            break;
        case DiscoveryDrop::kDoctype:
            ++counts.doctype;
            break;
        case DiscoveryDrop::kMalformed:
            ++counts.malformed;
            break;
        case DiscoveryDrop::kForeign:
            ++counts.foreign;
            break;
    }
}

}  // namespace

OnvifSighting SightingOf(const DiscoveryMatch& match) {
    OnvifSighting sighting;
    OnvifFacts& facts = sighting.facts;
    facts.endpoint = match.endpoint;
    facts.xaddrs = match.xaddrs;
    facts.scopeName = ScopeValue(match.scopes, "name");
    facts.scopeHardware = ScopeValue(match.scopes, "hardware");
    facts.scopeLocation = ScopeValue(match.scopes, "location");
    facts.metadataVersion = match.metadataVersion;
    return sighting;
}

void DiscoveryIntake::AddMessageId(std::string messageId, std::uint64_t round) {
    if (m_ours.emplace(messageId, round).second) {
        m_oursInOrder.push_back(std::move(messageId));
    }
    if (m_oursInOrder.size() > kProbesKept) {
        m_ours.erase(m_oursInOrder.front());
        m_oursInOrder.pop_front();
    }
}

IntakeResult DiscoveryIntake::Take(const DrainedDatagram& datagram, std::chrono::milliseconds at,
                                   OnvifSearchCounts& counts) {
    IntakeResult result;
    // The length as sent: a datagram longer than the drain's room is not read.
    if (datagram.length > kMaxDiscoveryMessage || datagram.cut()) {
        ++counts.oversized;
        return result;
    }
    DiscoveryRead read = ReadDiscoveryMessage(datagram.bytes);
    if (const DiscoveryDrop* drop = std::get_if<DiscoveryDrop>(&read)) {
        CountDrop(*drop, counts);
        return result;
    }
    const DiscoveryMessage& message = std::get<DiscoveryMessage>(read);
    switch (message.kind) {
        case DiscoveryKind::kProbeMatches:
            if (const auto ours = m_ours.find(message.relatesTo); ours != m_ours.end()) {
                TakeMatches(message, ours->second, datagram, at, counts, result);
            } else {
                ++counts.foreign;  // another client's Probe, or a forged reply
            }
            break;
        case DiscoveryKind::kHello:
            ++counts.hellos;
            result.hello = true;
            for (const DiscoveryMatch& match : message.matches) {
                result.helloOfNew |= !m_known.contains(Key{datagram.source, match.endpoint});
            }
            break;
        case DiscoveryKind::kBye:
            ++counts.byes;
            for (const DiscoveryMatch& match : message.matches) {
                result.byes.push_back(match.endpoint);
            }
            break;
    }
    return result;
}

void DiscoveryIntake::TakeMatches(const DiscoveryMessage& message, std::uint64_t round,
                                  const DrainedDatagram& datagram, std::chrono::milliseconds at,
                                  OnvifSearchCounts& counts, IntakeResult& result) {
    for (const DiscoveryMatch& match : message.matches) {
        if (match.endpoint.empty()) {
            ++counts.malformed;
            continue;
        }
        // A watch's cache judges the repeats and holds the limit itself.
        if (m_taken == MatchesTaken::kOncePerEndpoint) {
            Key key{datagram.source, match.endpoint};
            if (m_known.contains(key)) {
                continue;  // the repeats of one reply, or a later round's
            }
            if (m_known.size() >= m_maxEndpoints) {
                ++counts.pastLimit;
                continue;
            }
            m_known.insert(std::move(key));
        }
        OnvifSighting& sighting = result.found.emplace_back(SightingOf(match));
        sighting.source = datagram.source;
        sighting.card = datagram.card;
        sighting.at = at;
        sighting.round = round;
    }
}

}  // namespace velmora::onvif
