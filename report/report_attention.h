#pragma once

#include <string>
#include <vector>

#include "protocol/search_packet.h"
#include "report/report_journal.h"

namespace velmora {

struct ReportRow;
struct ReportDifferences;

// A camera the first page names: one not verified, flagged or missing, with
// each reason that applies (the words are the document's).
struct AttentionCamera {
    std::string label;
    std::string mac;
    std::string flags;     // the row's flags, or empty
    std::string command;   // the newest change since the date that was not verified, or empty
    std::string outcome;   // its outcome
    bool missing = false;  // planned, did not answer
};

// In the rows' order (`rowMacs` by row), then the missing ones by plan line.
// A camera counts as not verified when any change of it since the date was not.
std::vector<AttentionCamera> AttentionOf(const std::vector<ReportRow>& rows,
                                         const std::vector<MacAddress>& rowMacs,
                                         const std::vector<ReportJournalChange>& changes,
                                         const ReportDifferences* differences);

}  // namespace velmora
