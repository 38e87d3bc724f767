#include "report/report_document.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "report/report_content.h"
#include "report/report_wording.h"
#include "report/report_words.h"

namespace velmora {
namespace {

template <std::size_t N>
std::vector<std::string> Titles(const char* const (&titles)[N]) {
    return {std::begin(titles), std::end(titles)};
}

// "since 3 Jan 2027", or the given words when the report covers every day.
std::string SinceText(const ReportFacts& facts, const char* everyDay) {
    return facts.since.empty() ? std::string(everyDay) : words::kSince + DayText(facts.since);
}

ReportBlock Heading(std::string text, bool newPage = false) {
    ReportBlock block;
    block.kind = BlockKind::kHeading;
    block.text = std::move(text);
    block.newPage = newPage;
    return block;
}

ReportBlock TextBlock(BlockKind kind, std::string text) {
    ReportBlock block;
    block.kind = kind;
    block.text = std::move(text);
    return block;
}

ReportBlock TableBlock(TableLook look, std::vector<std::string> titles, std::vector<bool> whole,
                       bool keyColumn = false) {
    ReportBlock block;
    block.kind = BlockKind::kTable;
    block.table.look = look;
    block.table.titles = std::move(titles);
    block.table.whole = std::move(whole);
    block.table.keyColumn = keyColumn;
    return block;
}

ReportBlock KeyValues(TableLook look,
                      std::initializer_list<std::pair<std::string, std::string>> pairs) {
    ReportBlock block = TableBlock(look, {}, {}, true);
    for (const auto& [name, value] : pairs) {
        block.table.rows.push_back({{name, {}}, {value, {}}});
    }
    return block;
}

std::string ReasonOf(const AttentionCamera& camera) {
    std::string reason;
    const auto add = [&reason](const std::string& part) {
        reason += (reason.empty() ? "" : "; ") + part;
    };
    if (camera.missing) {
        add(words::kReasonMissing);
    }
    if (!camera.command.empty()) {
        add(camera.command + ": " + camera.outcome);
    }
    if (!camera.flags.empty()) {
        add(words::kReasonFlagged + camera.flags);
    }
    return reason;
}

// The cameras to look at, before the counts: the first few and how many more.
void Attention(ReportDocument& document, const std::vector<AttentionCamera>& attention) {
    document.blocks.push_back(Heading(words::kAttention));
    if (attention.empty()) {
        document.blocks.push_back(TextBlock(BlockKind::kParagraph, words::kNoAttention));
        return;
    }
    ReportBlock table =
        TableBlock(TableLook::kList, Titles(words::kAttentionTitles), {false, true, false});
    const std::size_t shown = std::min(attention.size(), words::kAttentionShown);
    for (std::size_t k = 0; k < shown; ++k) {
        const AttentionCamera& camera = attention[k];
        table.table.rows.push_back({{camera.label, {}}, {camera.mac, {}}, {ReasonOf(camera), {}}});
    }
    document.blocks.push_back(std::move(table));
    if (attention.size() > shown) {
        document.blocks.push_back(
            TextBlock(BlockKind::kParagraph,
                      words::kAndMore + std::to_string(attention.size() - shown) + words::kMore));
    }
}

void FirstPage(ReportDocument& document, const Report& report) {
    const ReportFacts& facts = report.facts;
    const auto& names = words::kFacts;
    document.blocks.push_back(TextBlock(BlockKind::kTitle, document.title));
    document.blocks.push_back(KeyValues(TableLook::kFacts, {{names[0], facts.site},
                                                            {names[1], facts.localTime},
                                                            {names[2], facts.utcTime},
                                                            {names[3], facts.hostName},
                                                            {names[4], facts.cardsSearched},
                                                            {names[5], facts.version}}));
    const ReportCounts& counts = report.counts;
    // One line for every version, so that a site of many keeps its first page.
    std::string versions;
    for (const FirmwareCount& firmware : counts.byFirmware) {
        versions +=
            (versions.empty() ? "" : "; ") +
            (firmware.version.empty() ? std::string(words::kNoFirmware) : firmware.version) + ": " +
            std::to_string(firmware.cameras);
    }
    Attention(document, report.attention);
    document.blocks.push_back(Heading(words::kCounts));
    document.blocks.push_back(KeyValues(
        TableLook::kKeyValue, {{words::kCameraCount, std::to_string(counts.cameras)},
                               {words::kByFirmware, versions},
                               {words::kFlagged, std::to_string(counts.flagged)},
                               {words::kChanges + SinceText(facts, words::kChangesEveryDay),
                                std::to_string(counts.changes)},
                               {words::kVerified, std::to_string(counts.verified) + words::kOf +
                                                      std::to_string(counts.changes)}}));
    document.blocks.push_back(Heading(words::kSignatures));
    ReportBlock signatures =
        TableBlock(TableLook::kSignatures, Titles(words::kSignatureTitles), {}, true);
    for (const char* who : words::kSigners) {
        signatures.table.rows.push_back({{who, {}}, {}, {}, {}});
    }
    document.blocks.push_back(std::move(signatures));
}

std::string LastChangeText(const ReportRow& row, const ReportFacts& facts) {
    return row.lastTime.empty() && row.lastCommand.empty()
               ? std::string()
               : LocalTimeText(row.lastTime, facts.utcOffsetMinutes) + " " +
                     CommandName(row.lastCommand);
}

std::string MakerModelText(const ReportSources& about) {
    return about.maker.empty() || about.model.empty() ? about.maker + about.model
                                                      : about.maker + " " + about.model;
}

void CameraTable(ReportDocument& document, const Report& report) {
    document.blocks.push_back(Heading(words::kCameras, true));
    // The window's firmware column and the camera's own text side by side; the
    // maker and model under the latter, as the page has no room for a column of
    // their own. The MAC cell wraps to say why a camera has none.
    ReportBlock table = TableBlock(
        TableLook::kList, Titles(words::kCameraTitles),
        {false, false, true, true, true, true, true, true, false, true, false, false, true});
    table.table.rows.reserve(report.rows.size());
    for (const ReportRow& row : report.rows) {
        table.table.rows.push_back(
            {{row.label, {}},
             {row.mac, {}},
             {row.ip, {}},
             {row.netMask, {}},
             {row.gateway, {}},
             {row.dns1, row.dns2},
             {row.dhcp, {}},
             {row.firmwareColumn, {}},
             {row.firmware, MakerModelText(row.about)},
             {row.runTime, {}},
             {row.flags, {}},
             {LastChangeText(row, report.facts),
              row.changedSince.empty() ? row.lastOutcome : words::kChangedSince + row.changedSince},
             {row.about.sources, {}}});
    }
    document.blocks.push_back(std::move(table));
}

void Differences(ReportDocument& document, const ReportDifferences& differences) {
    document.blocks.push_back(Heading(words::kPlanAndSite, true));
    if (differences.missing.empty() && differences.unplanned.empty() &&
        differences.fields.empty()) {
        document.blocks.push_back(TextBlock(BlockKind::kParagraph, words::kAsPlanned));
        return;
    }
    const auto list = [&document](const char* heading, std::vector<std::string> titles) {
        document.blocks.push_back(TextBlock(BlockKind::kSubheading, heading));
        document.blocks.push_back(TableBlock(TableLook::kList, std::move(titles), {}));
        return &document.blocks.back().table.rows;
    };
    if (!differences.missing.empty()) {
        auto* rows = list(words::kMissing, Titles(words::kMissingTitles));
        for (const MissingCamera& camera : differences.missing) {
            rows->push_back(
                {{std::to_string(camera.line), {}}, {camera.label, {}}, {camera.mac, {}}});
        }
    }
    if (!differences.unplanned.empty()) {
        auto* rows = list(words::kUnplanned, Titles(words::kUnplannedTitles));
        for (const UnplannedCamera& camera : differences.unplanned) {
            rows->push_back({{camera.mac, {}}, {camera.ip, {}}});
        }
    }
    if (!differences.fields.empty()) {
        auto* rows = list(words::kFields, Titles(words::kFieldTitles));
        for (const DifferingField& field : differences.fields) {
            rows->push_back({{std::to_string(field.line), {}},
                             {field.label, {}},
                             {field.mac, {}},
                             {field.field, {}},
                             {field.site, {}},
                             {field.plan, {}}});
        }
    }
}

void Journal(ReportDocument& document, const Report& report) {
    document.blocks.push_back(Heading(std::string(words::kJournal) +
                                          (report.facts.since.empty() ? "" : " ") +
                                          SinceText(report.facts, words::kJournalEveryDay),
                                      true));
    if (!report.journalLeftOut.empty()) {
        document.blocks.push_back(TextBlock(BlockKind::kParagraph, report.journalLeftOut));
    }
    if (report.changes.empty()) {
        document.blocks.push_back(TextBlock(BlockKind::kParagraph, words::kNoChange));
        return;
    }
    ReportBlock table =
        TableBlock(TableLook::kList, Titles(words::kJournalTitles), {true, false, false, false});
    table.table.rows.reserve(report.changes.size());
    for (const ReportChange& change : report.changes) {
        std::string outcome =
            change.detail.empty() ? change.outcome : change.outcome + ": " + change.detail;
        const bool labelled = !change.label.empty();
        table.table.rows.push_back(
            {{LocalTimeText(change.time, report.facts.utcOffsetMinutes), {}},
             {labelled ? change.label : change.mac, labelled ? change.mac : std::string()},
             {CommandName(change.command), change.asked},
             {std::move(outcome), {}}});
    }
    document.blocks.push_back(std::move(table));
}

}  // namespace

std::string ReportTitle(const Report& report) {
    return report.facts.site.empty() ? std::string(words::kTitle)
                                     : std::string(words::kTitle) + ": " + report.facts.site;
}

ReportDocument BuildReportDocument(const Report& report) {
    ReportDocument document;
    document.title = ReportTitle(report);
    FirstPage(document, report);
    CameraTable(document, report);
    if (report.differences) {
        Differences(document, *report.differences);
    }
    Journal(document, report);
    return document;
}

}  // namespace velmora
