/*
 * Sifts journal lines, fed in journal order, down to what the report keeps. Take skips lines about
 * no reported camera, attaches those since the date, then either opens a change for a request or
 * completes the waiting one with its outcome. Changes live in m_held by id; m_open and m_last
 * point to them, and `uses` counts those slots, so a change is dropped once no slot needs it and
 * it is not for the list. Finish empties the sieve into the result, so it comes last.
 */
#include "report/report_journal.h"

#include <algorithm>

#include "protocol/address_text.h"

namespace velmora {
namespace {

// The cameras a line may be about: its own MAC, and for a MAC change the MAC it asked for.
std::vector<MacAddress> CamerasOfLine(const JournalEntry& entry) {
    // The line's own MAC comes first, so Take prefers it as the change's camera when both are
    // reported. A text that does not parse adds nothing.
    std::vector<MacAddress> macs;
    if (const auto mac = ParseStrictMac(entry.mac)) {
        macs.push_back(*mac);
    }
    if (const auto asked = entry.asked.find("mac"); asked != entry.asked.end()) {
        if (const auto mac = ParseStrictMac(asked->second)) {
            macs.push_back(*mac);
        }
    }
    return macs;
}

}  // namespace

ReportJournalSieve::ReportJournalSieve(std::set<MacAddress> reported, std::string since,
                                       std::size_t attachmentCap)
    : m_reported(std::move(reported)), m_since(std::move(since)), m_cap(attachmentCap) {}

void ReportJournalSieve::Take(const JournalEntry& entry, std::string_view text) {
    const std::vector<MacAddress> macs = CamerasOfLine(entry);
    const auto ours = std::find_if(macs.begin(), macs.end(),
                                   [&](const MacAddress& mac) { return m_reported.contains(mac); });
    if (ours == macs.end()) {
        return;
    }
    // The date limits the attachment and the list only. Older requests are still held and paired,
    // because a camera's last change may be from any day.
    const bool since = MatchesJournalFilter(entry, {m_since, std::nullopt});
    if (since) {
        Attach(text);
    }
    if (entry.result.empty()) {
        Request(entry, *ours, macs, since);
        return;
    }
    const auto waiting = m_open.find(std::pair(entry.mac, entry.command));
    if (waiting == m_open.end()) {
        return;  // an outcome with no request open is the journal's only
    }
    // Copied before the erase below destroys the slot. Release comes last, as it may erase the
    // change just filled in.
    const std::size_t id = waiting->second;
    ReportChange& change = m_held.at(id).change;
    change.outcome = entry.result;
    change.detail = entry.detail;
    m_open.erase(waiting);
    Release(id);
}

void ReportJournalSieve::Request(const JournalEntry& entry, const MacAddress& camera,
                                 const std::vector<MacAddress>& macs, bool since) {
    const std::size_t id = m_nextId++;
    Held& held = m_held[id];
    held.change = {
        entry.time, entry.mac, entry.label, entry.command, JournalSettingsText(entry.asked),
        kNoOutcome, {},        entry.asked};
    held.camera = camera;
    held.since = since;
    if (since) {
        m_sinceIds.push_back(id);
    }
    const auto [open, opened] = m_open.try_emplace(std::pair(entry.mac, entry.command), id);
    // Counted before Point, whose Release must not bring this change to zero. If the same MAC
    // stands twice in `macs`, the second pass adds one use and Point takes it off again.
    ++held.uses;
    if (!opened) {
        Point(open->second, id);
    }
    // Both MACs of a MAC change get it as their last change, even if only one is reported.
    for (const MacAddress& mac : macs) {
        const auto [last, first] = m_last.try_emplace(mac, id);
        ++held.uses;
        if (!first) {
            Point(last->second, id);
        }
    }
}

// The slot names `id` now; the change it named before may be needed no more.
void ReportJournalSieve::Point(std::size_t& slot, std::size_t id) {
    const std::size_t before = slot;
    slot = id;
    Release(before);
}

void ReportJournalSieve::Release(std::size_t id) {
    const auto held = m_held.find(id);
    // Two old requests of one camera and command: the first has 2 uses, loses both when the second
    // takes over its slots, and is erased. One since the date stays at 0 uses, because m_sinceIds
    // still names it.
    if (--held->second.uses == 0 && !held->second.since) {
        m_held.erase(held);
    }
}

void ReportJournalSieve::Attach(std::string_view text) {
    const std::size_t size = text.size() + 1;
    if (size > m_cap) {
        // Nothing older may follow a line left out.
        m_leftOut += m_newest.size() + 1;
        m_newest.clear();
        m_newestBytes = 0;
        return;
    }
    m_newest.emplace_back(text);
    m_newestBytes += size;
    // With a cap of 10, two lines of 4 characters count 5 each and fit; one of 2 more makes 13, so
    // the oldest goes and 8 remain. The new line always stays, as it fits the cap alone.
    while (m_newestBytes > m_cap) {
        m_newestBytes -= m_newest.front().size() + 1;
        m_newest.pop_front();
        ++m_leftOut;
    }
}

ReportJournalPart ReportJournalSieve::Finish() && {
    ReportJournalPart part;
    // Copied before the loop below moves changes out of m_held; the other way round, a change in
    // both places would arrive here emptied.
    for (const auto& [mac, id] : m_last) {
        part.lastChangeOf.emplace(mac, m_held.at(id).change);
    }
    part.changes.reserve(m_sinceIds.size());
    for (const std::size_t id : m_sinceIds) {
        Held& held = m_held.at(id);
        part.changes.push_back({std::move(held.change), held.camera});
    }
    part.lines.reserve(m_newestBytes);
    while (!m_newest.empty()) {
        part.lines += m_newest.front();
        part.lines += '\n';
        m_newest.pop_front();
    }
    part.linesLeftOut = m_leftOut;
    return part;
}

}  // namespace velmora
