#include "cameras/source_history.h"

#include <algorithm>

#include "protocol/address_text.h"

namespace velmora {
namespace {

constexpr Ipv4Address kUnknownSource{};

bool Overlap(const HeardSource& a, const HeardSource& b) {
    return a.firstRound <= b.lastRound && b.firstRound <= a.lastRound;
}

}  // namespace

bool SourceHistory::Hear(const Ipv4Address& source, std::uint64_t round,
                         std::chrono::milliseconds at) {
    if (source == kUnknownSource) {
        return false;
    }
    // Nearly every camera answers from one address: the common case is one compare.
    if (m_sources.size() == 1 && m_sources.front().address == source) {
        HeardSource& only = m_sources.front();
        only.firstRound = std::min(only.firstRound, round);
        only.lastRound = std::max(only.lastRound, round);
        only.lastAt = at;
        ++only.answers;
        return false;
    }
    const bool before = sameMac();
    const auto heard = std::find_if(m_sources.begin(), m_sources.end(),
                                    [&](const HeardSource& s) { return s.address == source; });
    if (heard != m_sources.end()) {
        heard->firstRound = std::min(heard->firstRound, round);
        heard->lastRound = std::max(heard->lastRound, round);
        heard->lastAt = at;
        ++heard->answers;
    } else if (m_sources.size() < kMaxSources) {
        m_sources.push_back({source, round, round, 1, at});
    } else {
        return false;
    }
    return !before && sameMac();
}

std::vector<Ipv4Address> SourceHistory::Together() const {
    std::vector<Ipv4Address> together;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        for (std::size_t j = 0; j < m_sources.size(); ++j) {
            if (i != j && Overlap(m_sources[i], m_sources[j])) {
                together.push_back(m_sources[i].address);
                break;
            }
        }
    }
    return together;
}

bool SourceHistory::ForgetSilentSince(std::chrono::milliseconds before) {
    return std::erase_if(m_sources, [&](const HeardSource& s) { return s.lastAt < before; }) > 0;
}

std::string SameMacText(const MacAddress& mac, const std::vector<Ipv4Address>& sources) {
    if (sources.size() < 2) {
        return {};
    }
    std::string text = "two devices answer as " + FormatMacColumn(mac) + ": from ";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        text += (i == 0                    ? ""
                 : i + 1 == sources.size() ? " and from "
                                           : ", from ") +
                FormatDottedAddress(sources[i]);
    }
    return text;
}

}  // namespace velmora
