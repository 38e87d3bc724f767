#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "journal/journal_entry.h"
#include "protocol/search_packet.h"

namespace velmora {

// A request that changed a camera, with the outcome that followed it.
struct ReportChange {
    std::string time;
    std::string mac;
    std::string label;
    std::string command;
    std::string asked;    // "ip=10.0.0.7 netmask=255.255.255.0"
    std::string outcome;  // "verified", ...; kNoOutcome when none was written
    std::string detail;
    JournalSettings settings;  // as asked, to see whether the camera still shows them
};
inline constexpr const char* kNoOutcome = "no outcome recorded";

// The attached journal.jsonl holds at most this many bytes of lines.
inline constexpr std::size_t kJournalAttachmentCap = std::size_t{64} << 20;

// A change since the date, with the reported camera it is about (its label
// comes from the plan, once the report is built).
struct ReportJournalChange {
    ReportChange change;
    MacAddress camera;
};

// What the report keeps of the journal: only its cameras' lines.
struct ReportJournalPart {
    std::vector<ReportJournalChange> changes;         // since the date, in journal order
    std::map<MacAddress, ReportChange> lastChangeOf;  // of every day
    std::string lines;             // since the date, byte for byte: the newest that fit the cap
    std::size_t linesLeftOut = 0;  // earlier lines since the date that did not fit
};

// Takes the journal one line at a time and holds only what the report needs:
// the reported cameras' changes since the date, each camera's last change,
// the requests still waiting for an outcome and the newest lines up to the cap.
// A line belongs to a camera by its MAC (a MAC change also by the MAC it asked
// for). Each request is paired with the next outcome line of the same camera
// and command; a newer request of the same kind before any outcome takes the
// outcome that comes (the older one's program ended first).
class ReportJournalSieve {
  public:
    ReportJournalSieve(std::set<MacAddress> reported, std::string since,
                       std::size_t attachmentCap = kJournalAttachmentCap);

    void Take(const JournalEntry& entry, std::string_view text);
    ReportJournalPart Finish() &&;

  private:
    struct Held {
        ReportChange change;
        MacAddress camera;
        int uses = 0;        // as a camera's last change or a request waiting
        bool since = false;  // kept for the report's list
    };
    void Attach(std::string_view text);
    void Request(const JournalEntry& entry, const MacAddress& camera,
                 const std::vector<MacAddress>& macs, bool since);
    void Point(std::size_t& slot, std::size_t id);
    void Release(std::size_t id);

    std::set<MacAddress> m_reported;
    std::string m_since;
    std::size_t m_cap;
    std::unordered_map<std::size_t, Held> m_held;
    std::size_t m_nextId = 0;
    std::vector<std::size_t> m_sinceIds;
    std::map<std::pair<std::string, std::string>, std::size_t> m_open;  // by MAC text, command
    std::map<MacAddress, std::size_t> m_last;
    std::deque<std::string> m_newest;
    std::size_t m_newestBytes = 0;
    std::size_t m_leftOut = 0;
};

}  // namespace velmora
