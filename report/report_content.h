#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cameras/camera_list.h"
#include "journal/journal_entry.h"
#include "plan/plan_check.h"
#include "protocol/search_packet.h"
#include "report/report_attention.h"
#include "report/report_journal.h"

namespace velmora {

// What the report says of the moment and the PC it was made on. The core has
// no clock: the caller gives the times as text.
struct ReportFacts {
    std::string site;
    std::string date;       // the pages' header, local: "16 Dec 2026"
    std::string localTime;  // "16 Dec 2026, 06:16 UTC+1"
    std::string utcTime;    // "16 Dec 2026, 05:16 UTC"
    std::string hostName;
    std::string cardsSearched;
    std::string version;
    std::string since;         // "YYYY-MM-DD" (a UTC day, as the journal's), or empty for every day
    int utcOffsetMinutes = 0;  // the PC's zone, for the journal's times on the pages
};

// Which protocols a camera answered by and what ONVIF said of it, as the
// documents word them; every text is empty when not known.
struct ReportSources {
    std::string sources;  // "velmora", "onvif" or "velmora+onvif"
    std::string maker;
    std::string model;
    std::string serial;
    std::string hostname;
    std::string clockOffsetS;  // its clock minus ours, in seconds: "-3"
    bool macUnknown = false;   // ONVIF gave no MAC: the record's is only a key
};

// One camera of the search, with the flags the list gave it.
struct ReportCamera {
    SearchPacket record;
    RowFlags flags;
    ReportSources about{};
};

struct ReportInput {
    ReportFacts facts;
    std::vector<ReportCamera> cameras;
    std::optional<PlanCheck> plan;  // labels and the differences, with --plan
    ReportJournalPart journal;      // as ReportJournalSieve kept it
};

// One camera's row, every text as it is shown (not yet escaped).
struct ReportRow {
    std::string label;
    std::string mac;
    std::string ip;
    std::string netMask;
    std::string gateway;
    std::string dns1;
    std::string dns2;
    std::string dhcp;
    std::string firmwareColumn;  // as the window's firmware column shows it: "11c8"
    std::string firmware;        // the camera's own version text
    std::string runTime;
    std::string flags;
    std::string lastChange;  // "2026-12-16 05:16 ip_change", or empty
    std::string lastOutcome;
    // What the camera no longer shows of a verified last change: "ip 10.0.0.9 -> 10.0.0.20".
    std::string changedSince;
    std::string lastTime;     // the journal's UTC time of the last change
    std::string lastCommand;  // the journal's command key
    ReportSources about{};
};

struct FirmwareCount {
    std::string version;
    std::size_t cameras = 0;
};

struct ReportCounts {
    std::size_t cameras = 0;
    std::vector<FirmwareCount> byFirmware;  // by version text
    std::size_t flagged = 0;
    std::size_t changes = 0;  // since the date
    std::size_t verified = 0;
};

struct MissingCamera {
    std::size_t line = 0;
    std::string mac;
    std::string label;
};
struct UnplannedCamera {
    std::string mac;
    std::string ip;
};
struct DifferingField {
    std::size_t line = 0;
    std::string mac;
    std::string label;
    std::string field;
    std::string site;
    std::string plan;
};
struct ReportDifferences {
    std::vector<MissingCamera> missing;      // planned, did not answer
    std::vector<UnplannedCamera> unplanned;  // answered, not in the plan
    std::vector<DifferingField> fields;      // a camera as it is against its line
};

struct Report {
    ReportFacts facts;
    ReportCounts counts;
    std::vector<ReportRow> rows;  // by label (cameras without one last), then IP
    std::optional<ReportDifferences> differences;
    std::vector<AttentionCamera> attention;  // not verified, flagged or missing
    std::vector<ReportChange> changes;       // since the date, in journal order
    // The attachments: the journal's lines of the reported cameras since the
    // date, byte for byte, and the rows as CSV.
    std::string journalJsonl;
    // How many earlier lines the attached journal leaves out, as a sentence;
    // empty when it holds them all.
    std::string journalLeftOut;
    std::string camerasCsv;
};

// Everything the report shows, from the search, the plan and the journal.
// A journal line belongs to a camera by its MAC (a MAC change also by the MAC
// it asked for); lines of any other camera are left out everywhere.
Report BuildReport(ReportInput input);

// "Door 2" before "Door 10": runs of digits compare by their value.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace velmora
