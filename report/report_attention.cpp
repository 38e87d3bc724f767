#include "report/report_attention.h"

#include <map>

#include "report/report_content.h"
#include "verify/outcome.h"

namespace velmora {

std::vector<AttentionCamera> AttentionOf(const std::vector<ReportRow>& rows,
                                         const std::vector<MacAddress>& rowMacs,
                                         const std::vector<ReportJournalChange>& changes,
                                         const ReportDifferences* differences) {
    std::map<MacAddress, const ReportChange*> unverified;  // the newest of each camera
    for (const ReportJournalChange& kept : changes) {
        if (kept.change.outcome != OutcomeStatusText(OutcomeStatus::kVerified)) {
            unverified[kept.camera] = &kept.change;
        }
    }
    std::vector<AttentionCamera> attention;
    for (std::size_t k = 0; k < rows.size() && k < rowMacs.size(); ++k) {
        const ReportRow& row = rows[k];
        const auto change = unverified.find(rowMacs[k]);
        if (row.flags.empty() && change == unverified.end()) {
            continue;
        }
        AttentionCamera camera{row.label, row.mac, row.flags, {}, {}, false};
        if (change != unverified.end()) {
            camera.command = change->second->command;
            camera.outcome = change->second->outcome;
        }
        attention.push_back(std::move(camera));
    }
    if (differences) {
        for (const MissingCamera& missing : differences->missing) {
            attention.push_back({missing.label, missing.mac, {}, {}, {}, true});
        }
    }
    return attention;
}

}  // namespace velmora
