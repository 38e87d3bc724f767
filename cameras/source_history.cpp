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
                         std::chrono::milliseconds when) {
    if (source == kUnknownSource) {
        return false;
    }
    const auto round32 = static_cast<std::uint32_t>(round);
    const auto hear = [&](HeardSource& heard) {
        heard.firstRound = std::min(heard.firstRound, round32);
        heard.lastRound = std::max(heard.lastRound, round32);
        heard.lastAt = when;
        ++heard.answers;
    };
    // Nearly every camera answers from one address: the common case is one compare.
    if (m_count == 1 && m_first.address == source) {
        hear(m_first);
        return false;
    }
    const bool before = sameMac();
    std::size_t i = 0;
    while (i < m_count && at(i).address != source) {
        ++i;
    }
    if (i < m_count) {
        hear(at(i));
    } else if (m_count < kMaxSources) {
        const HeardSource fresh{source, 1, round32, round32, when};
        if (m_count == 0) {
            m_first = fresh;
        } else {
            m_more.push_back(fresh);
        }
        ++m_count;
    } else {
        return false;
    }
    return !before && sameMac();
}

std::vector<Ipv4Address> SourceHistory::Together() const {
    std::vector<Ipv4Address> together;
    for (std::size_t i = 0; i < m_count; ++i) {
        for (std::size_t j = 0; j < m_count; ++j) {
            if (i != j && Overlap(at(i), at(j))) {
                together.push_back(at(i).address);
                break;
            }
        }
    }
    return together;
}

bool SourceHistory::ForgetSilentSince(std::chrono::milliseconds before) {
    std::vector<HeardSource> kept;
    for (std::size_t i = 0; i < m_count; ++i) {
        if (at(i).lastAt >= before) {
            kept.push_back(at(i));
        }
    }
    if (kept.size() == m_count) {
        return false;
    }
    m_count = static_cast<std::uint8_t>(kept.size());
    m_more.clear();
    if (!kept.empty()) {
        m_first = kept.front();
        m_more.assign(kept.begin() + 1, kept.end());
    }
    return true;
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
