#include "report/report_content.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "cameras/camera_columns.h"
#include "cameras/onvif_record.h"
#include "protocol/address_text.h"
#include "report/report_csv.h"
#include "report/report_truth.h"
#include "verify/outcome.h"

namespace velmora {
namespace {

std::string FlagsText(const RowFlags& flags) {
    std::string text;
    for (const std::string_view name : RowFlagNames(flags)) {
        text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return text;
}

// "2026-12-16T05:16:01.123Z" as "2026-12-16 05:16"; anything else as written.
std::string ShortTime(const std::string& time) {
    if (time.size() >= 16 && time[10] == 'T') {
        return time.substr(0, 10) + " " + time.substr(11, 5);
    }
    return time;
}

struct Labels {
    std::map<MacAddress, std::string> byMac;

    std::string Of(const MacAddress& mac) const {
        const auto found = byMac.find(mac);
        return found == byMac.end() ? std::string() : found->second;
    }
};

// A MAC the camera did not give is only the directory's key: never shown as its MAC.
std::string MacText(const ReportCamera& camera) {
    return camera.about.macUnknown ? std::string(kMacUnknownNote)
                                   : FormatMacColumn(camera.record.macAddress());
}

Labels LabelsOf(const std::optional<PlanCheck>& plan) {
    Labels labels;
    if (plan) {
        for (const PlannedCamera& camera : plan->cameras) {
            labels.byMac.emplace(camera.mac, camera.label);  // the first line of a MAC
        }
    }
    return labels;
}

ReportDifferences DifferencesOf(const PlanCheck& plan, const std::vector<ReportCamera>& cameras) {
    ReportDifferences differences;
    std::set<MacAddress> planned;
    for (const PlannedCamera& camera : plan.cameras) {
        planned.insert(camera.mac);
        const std::string mac = FormatMacColumn(camera.mac);
        if (camera.status == PlanStatus::kMissing) {
            differences.missing.push_back({camera.line, mac, camera.label});
            continue;
        }
        for (const FieldChange& change : camera.changes) {
            differences.fields.push_back({camera.line, mac, camera.label,
                                          std::string(PlanFieldName(change.field)), change.now,
                                          change.planned});
        }
    }
    for (const ReportCamera& camera : cameras) {
        if (!planned.contains(camera.record.macAddress())) {
            differences.unplanned.push_back(
                {MacText(camera), FormatDottedAddress(camera.record.ipAddress())});
        }
    }
    return differences;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && digit(a[endA])) {
                ++endA;
            }
            while (endB < b.size() && digit(b[endB])) {
                ++endB;
            }
            // Leading zeros do not make a number larger.
            std::string_view numberA = a.substr(i, endA - i);
            std::string_view numberB = b.substr(j, endB - j);
            numberA.remove_prefix(std::min(numberA.find_first_not_of('0'), numberA.size()));
            numberB.remove_prefix(std::min(numberB.find_first_not_of('0'), numberB.size()));
            if (numberA.size() != numberB.size()) {
                return numberA.size() < numberB.size();
            }
            if (numberA != numberB) {
                return numberA < numberB;
            }
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        }
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

namespace {

// Labelled cameras first, by label, then by address; the MAC settles the rest.
std::vector<std::size_t> ReportOrder(const std::vector<ReportCamera>& cameras,
                                     const std::vector<std::string>& labelOf) {
    std::vector<std::size_t> order(cameras.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const std::string& labelX = labelOf[x];
        const std::string& labelY = labelOf[y];
        if (labelX.empty() != labelY.empty()) {
            return labelY.empty();
        }
        if (NaturalLess(labelX, labelY)) {
            return true;
        }
        if (NaturalLess(labelY, labelX)) {
            return false;
        }
        const SearchPacket& recordX = cameras[x].record;
        const SearchPacket& recordY = cameras[y].record;
        return std::tuple(recordX.ipAddress(), recordX.macAddress()) <
               std::tuple(recordY.ipAddress(), recordY.macAddress());
    });
    return order;
}

ReportRow ReportRowOf(const ReportCamera& camera, std::string label,
                      const ReportJournalPart& journal) {
    const SearchPacket& record = camera.record;
    ReportRow row;
    row.label = std::move(label);
    row.mac = MacText(camera);
    row.ip = FormatDottedAddress(record.ipAddress());
    row.netMask = FormatDottedAddress(record.netMask());
    row.gateway = FormatDottedAddress(record.gateway());
    row.dns1 = FormatDottedAddress(record.dns1());
    row.dns2 = FormatDottedAddress(record.dns2());
    row.dhcp = std::string(FormatModeFlag(record, MODE_DHCP));
    row.firmwareColumn = FormatFirmwareColumn(record.firmwareVersion());
    row.firmware = record.firmwareVersion();
    row.runTime = FormatRunTimeCell(record.runTime());
    row.flags = FlagsText(camera.flags);
    row.about = camera.about;
    if (const auto last = journal.lastChangeOf.find(record.macAddress());
        last != journal.lastChangeOf.end()) {
        const ReportChange& change = last->second;
        row.lastChange = ShortTime(change.time) + " " + change.command;
        row.lastOutcome = change.outcome;
        row.changedSince = ChangedSinceText(change.settings, change.outcome, record);
        row.lastTime = change.time;
        row.lastCommand = change.command;
    }
    return row;
}

// The journal's changes since the report's day, named by the plan where the
// journal did not, and how many of them were verified.
void TakeChanges(ReportJournalPart& journal, const Labels& labels, Report& report) {
    for (ReportJournalChange& kept : journal.changes) {
        ReportChange& change = kept.change;
        if (change.label.empty()) {
            change.label = labels.Of(kept.camera);
        }
        report.counts.verified +=
            change.outcome == OutcomeStatusText(OutcomeStatus::kVerified) ? 1U : 0U;
        report.changes.push_back(std::move(change));
    }
    report.counts.changes = report.changes.size();
    if (journal.linesLeftOut > 0) {
        report.journalLeftOut =
            "The attached journal.jsonl holds only the newest lines that fit; it leaves out " +
            std::to_string(journal.linesLeftOut) +
            (journal.linesLeftOut == 1 ? " earlier line." : " earlier lines.");
    }
    report.journalJsonl = std::move(journal.lines);
}

}  // namespace

Report BuildReport(ReportInput input) {
    Report report;
    report.facts = std::move(input.facts);
    const Labels labels = LabelsOf(input.plan);

    std::vector<std::string> labelOf(input.cameras.size());
    for (std::size_t k = 0; k < input.cameras.size(); ++k) {
        labelOf[k] = labels.Of(input.cameras[k].record.macAddress());
    }
    const std::vector<std::size_t> order = ReportOrder(input.cameras, labelOf);

    std::map<std::string, std::size_t, bool (*)(const std::string&, const std::string&)> firmware(
        [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    report.rows.reserve(order.size());
    std::vector<MacAddress> rowMacs;
    rowMacs.reserve(order.size());
    for (const std::size_t k : order) {
        rowMacs.push_back(input.cameras[k].record.macAddress());
        ReportRow row = ReportRowOf(input.cameras[k], labelOf[k], input.journal);
        ++firmware[row.firmware];
        report.counts.flagged += row.flags.empty() ? 0U : 1U;
        report.rows.push_back(std::move(row));
    }
    report.counts.cameras = report.rows.size();
    for (const auto& [version, count] : firmware) {
        report.counts.byFirmware.push_back({version, count});
    }

    if (input.plan) {
        report.differences = DifferencesOf(*input.plan, input.cameras);
    }
    report.attention = AttentionOf(report.rows, rowMacs, input.journal.changes,
                                   report.differences ? &*report.differences : nullptr);
    TakeChanges(input.journal, labels, report);
    report.camerasCsv = ReportCamerasCsv(report.rows);
    return report;
}

}  // namespace velmora
