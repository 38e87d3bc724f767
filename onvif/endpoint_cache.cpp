#include "onvif/endpoint_cache.h"

namespace velmora::onvif {

MatchVerdict EndpointCache::Match(OnvifSighting& found) {
    const auto known = m_entries.find(found.facts.endpoint);
    if (known == m_entries.end()) {
        if (m_entries.size() >= m_max) {
            return MatchVerdict::kPastLimit;
        }
        m_entries.emplace(found.facts.endpoint,
                          Entry{std::nullopt, found.source, found.facts.metadataVersion,
                                found.round, found.card, found.at, true});
        return MatchVerdict::kDescribe;
    }
    Entry& entry = known->second;
    const bool repeat =
        entry.round == found.round && entry.source == found.source && entry.card == found.card;
    entry.matched = found.at;
    entry.round = found.round;
    entry.card = found.card;
    if (entry.describing) {
        return MatchVerdict::kWaiting;
    }
    // A device says its metadata changed by its version; one that moved must
    // be asked at its new address, which is the only host it is asked at.
    if (entry.source != found.source || entry.metadataVersion != found.facts.metadataVersion) {
        entry.source = found.source;
        entry.metadataVersion = found.facts.metadataVersion;
        entry.describing = true;
        return MatchVerdict::kDescribe;
    }
    if (repeat) {
        return MatchVerdict::kRepeat;
    }
    found.facts = *entry.facts;
    return MatchVerdict::kPresent;
}

void EndpointCache::Keep(const OnvifSighting& described) {
    const auto known = m_entries.find(described.facts.endpoint);
    if (known == m_entries.end() || !known->second.describing) {
        return;
    }
    known->second.facts = described.facts;
    known->second.describing = false;
}

std::size_t EndpointCache::ForgetSilentSince(std::chrono::milliseconds since) {
    return std::erase_if(m_entries, [since](const auto& entry) {
        return !entry.second.describing && entry.second.matched < since;
    });
}

}  // namespace velmora::onvif
