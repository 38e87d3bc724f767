#include "report/report_html.h"

#include <vector>

#include "report/html_writer.h"
#include "report/report_content.h"

namespace velmora {
namespace {

constexpr std::string_view kTitle = "Handover report";

// The look of the standalone file; the printed one carries the same in attributes,
// which QTextDocument reads.
constexpr std::string_view kStyle =
    "body{font-family:'DejaVu Sans',sans-serif;font-size:9pt;color:#000;background:#fff}"
    "h1{font-size:16pt}h2{font-size:12pt;margin-top:14pt}"
    "table{border-collapse:collapse;margin-bottom:6pt}"
    "th,td{border:1px solid #777;padding:1pt 3pt;text-align:left;vertical-align:top}"
    "th{background:#e4e4e4}"
    "table.list{font-family:'DejaVu Sans Condensed','DejaVu Sans',sans-serif;font-size:7pt;"
    "width:100%}"
    "thead{display:table-header-group}tr{page-break-inside:avoid}"
    "table.facts th,table.facts td{border:none}"
    "table.signatures td{height:28pt;width:25%}"
    "h2.break{page-break-before:always}td.whole{white-space:nowrap}";

std::string Count(std::size_t value) {
    return std::to_string(value);
}

std::string SinceText(const ReportFacts& facts) {
    return facts.since.empty() ? std::string("every day in the journal") : "since " + facts.since;
}

void FactsTable(HtmlWriter& html, const Report& report) {
    const ReportFacts& facts = report.facts;
    html << "<h1>";
    html.Text(ReportTitle(report)) << "</h1>\n";
    html << (html.printed() ? "<table cellpadding=\"2\">" : "<table class=\"facts\">") << "\n";
    for (const auto& [name, value] :
         {std::pair<std::string_view, const std::string&>{"Site", facts.site},
          {"Date and time", facts.localTime},
          {"UTC", facts.utcTime},
          {"PC", facts.hostName},
          {"Network cards searched", facts.cardsSearched},
          {"Velmora", facts.version}}) {
        html.HeaderCell(name) << "<td>";
        html.Text(value) << "</td></tr>\n";
    }
    html << "</table>\n";
}

void CountsTable(HtmlWriter& html, const Report& report) {
    const ReportCounts& counts = report.counts;
    html.Heading("Counts");
    html << (html.printed() ? "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                            : "<table>")
         << "\n";
    const auto countRow = [&html](std::string_view name, const std::string& value) {
        html.HeaderCell(name) << "<td>";
        html.Text(value) << "</td></tr>\n";
    };
    countRow("Cameras", Count(counts.cameras));
    // One line for every version, so that a site of many keeps its first page.
    std::string versions;
    for (const FirmwareCount& firmware : counts.byFirmware) {
        versions += (versions.empty() ? "" : "; ") +
                    (firmware.version.empty() ? std::string("(none)") : firmware.version) + ": " +
                    Count(firmware.cameras);
    }
    countRow("By firmware", versions);
    countRow("Flagged", Count(counts.flagged));
    countRow("Changes " + SinceText(report.facts), Count(counts.changes));
    countRow("Of them verified", Count(counts.verified));
    html << "</table>\n";
}

void SignaturesTable(HtmlWriter& html) {
    html.Heading("Signatures");
    html << (html.printed() ? "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" "
                              "width=\"100%\">"
                            : "<table class=\"signatures\" style=\"width:100%\">")
         << "\n<tr><th></th><th>Name</th><th>Signature</th><th>Date</th></tr>\n";
    for (const std::string_view who : {"Installer", "Customer"}) {
        html.HeaderCell(who);
        for (int cell = 0; cell < 3; ++cell) {
            html << (html.printed() ? "<td><br><br></td>" : "<td></td>");
        }
        html << "</tr>\n";
    }
    html << "</table>\n";
}

void FirstPage(HtmlWriter& html, const Report& report) {
    FactsTable(html, report);
    CountsTable(html, report);
    SignaturesTable(html);
}

void CameraTable(HtmlWriter& html, const Report& report) {
    html.Heading("Cameras", true);
    html.ListStart({"Label", "MAC", "IP", "Net mask", "Gateway", "DNS", "DHCP", "Firmware",
                    "Run time", "Flags", "Last change"},
                   {false, true, true, true, true, true, true, false, true, false, false});
    for (const ReportRow& row : report.rows) {
        html.RowWithPairs({{row.label, {}},
                           {row.mac, {}},
                           {row.ip, {}},
                           {row.netMask, {}},
                           {row.gateway, {}},
                           {row.dns1, row.dns2},
                           {row.dhcp, {}},
                           {row.firmware, {}},
                           {row.runTime, {}},
                           {row.flags, {}},
                           {row.lastChange, row.lastOutcome}});
    }
    html.ListEnd();
}

void Differences(HtmlWriter& html, const ReportDifferences& differences) {
    html.Heading("Plan and site", true);
    if (differences.missing.empty() && differences.unplanned.empty() &&
        differences.fields.empty()) {
        html << "<p>";
        html.Text("Every planned camera answered as planned, and no other camera.") << "</p>\n";
        return;
    }
    if (!differences.missing.empty()) {
        html << "<h3>";
        html.Text("Planned, not found") << "</h3>\n";
        html.ListStart({"Plan line", "Label", "MAC"});
        for (const MissingCamera& camera : differences.missing) {
            html.Row({std::to_string(camera.line), camera.label, camera.mac});
        }
        html.ListEnd();
    }
    if (!differences.unplanned.empty()) {
        html << "<h3>";
        html.Text("Found, not in the plan") << "</h3>\n";
        html.ListStart({"MAC", "IP"});
        for (const UnplannedCamera& camera : differences.unplanned) {
            html.Row({camera.mac, camera.ip});
        }
        html.ListEnd();
    }
    if (!differences.fields.empty()) {
        html << "<h3>";
        html.Text("Fields that differ") << "</h3>\n";
        html.ListStart({"Plan line", "Label", "MAC", "Field", "Site", "Plan"});
        for (const DifferingField& field : differences.fields) {
            html.Row({std::to_string(field.line), field.label, field.mac, field.field, field.site,
                      field.plan});
        }
        html.ListEnd();
    }
}

void Journal(HtmlWriter& html, const Report& report) {
    html.Heading("Journal " + SinceText(report.facts), true);
    if (!report.journalLeftOut.empty()) {
        html << "<p>";
        html.Text(report.journalLeftOut) << "</p>\n";
    }
    if (report.changes.empty()) {
        html << "<p>";
        html.Text("No change of these cameras in the journal.") << "</p>\n";
        return;
    }
    html.ListStart({"Time (UTC)", "Camera", "Change", "Outcome"}, {true, false, false, false});
    for (const ReportChange& change : report.changes) {
        const std::string outcome =
            change.detail.empty() ? change.outcome : change.outcome + ": " + change.detail;
        html.RowWithPairs({{change.time, {}},
                           {change.label.empty() ? change.mac : change.label,
                            change.label.empty() ? std::string_view() : change.mac},
                           {change.command, change.asked},
                           {outcome, {}}});
    }
    html.ListEnd();
}

}  // namespace

std::string ReportTitle(const Report& report) {
    return report.facts.site.empty() ? std::string(kTitle)
                                     : std::string(kTitle) + ": " + report.facts.site;
}

std::string ReportHtml(const Report& report, ReportHtmlKind kind, std::string_view paper) {
    HtmlWriter html(kind);
    if (html.printed()) {
        html << "<html><head><meta charset=\"utf-8\"><title>";
        html.Text(ReportTitle(report))
            << "</title></head>\n<body style=\"font-family: 'DejaVu Sans'; font-size: 9pt\">\n";
    } else {
        html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
        html.Text(ReportTitle(report)) << "</title>\n<style>" << kStyle
                                       << "@page{size:" << (paper == "letter" ? "letter" : "A4")
                                       << " landscape;margin:12mm}</style>\n</head>\n<body>\n";
    }
    FirstPage(html, report);
    CameraTable(html, report);
    if (report.differences) {
        Differences(html, *report.differences);
    }
    Journal(html, report);
    html << "</body>\n</html>\n";
    return html.Take();
}

}  // namespace velmora
