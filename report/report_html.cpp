#include "report/report_html.h"

#include <vector>

#include "cameras/display_width.h"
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

class Html {
  public:
    explicit Html(ReportHtmlKind kind) : m_kind(kind) {}

    bool printed() const { return m_kind == ReportHtmlKind::kPrinted; }
    Html& operator<<(std::string_view raw) {
        m_text += raw;
        return *this;
    }
    Html& Text(std::string_view text) {
        m_text += HtmlText(text);
        return *this;
    }
    void Heading(std::string_view text, bool newPage = false) {
        if (!newPage) {
            *this << "<h2>";
        } else if (printed()) {
            *this << "<h2 style=\"page-break-before: always\">";
        } else {
            *this << "<h2 class=\"break\">";
        }
        Text(text) << "</h2>\n";
    }
    // A row's first cell, naming what the row holds.
    Html& HeaderCell(std::string_view name) {
        *this << (printed() ? "<tr><th align=\"left\">" : "<tr><th>");
        return Text(name) << "</th>";
    }
    // A table whose header row the pages repeat.
    // `whole` names the columns whose texts never wrap (addresses, times).
    void ListStart(std::initializer_list<std::string_view> titles, std::vector<bool> whole = {},
                   std::vector<int> widths = {}) {
        m_whole = std::move(whole);
        if (printed()) {
            *this << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" "
                     "style=\"font-family: 'DejaVu Sans Condensed'; font-size: 7pt; "
                     "border-collapse: collapse\">";
        } else {
            *this << "<table class=\"list\">";
        }
        *this << "<thead><tr>";
        std::size_t column = 0;
        for (const std::string_view title : titles) {
            // A share of the width for the columns that wrap, so that they stay readable.
            const int width = column < widths.size() ? widths[column] : 0;
            ++column;
            *this << (printed() ? "<th bgcolor=\"#e4e4e4\"" : "<th");
            if (width > 0) {
                *this << (printed() ? " width=\"" : " style=\"width:") << std::to_string(width)
                      << "%\">";
            } else {
                *this << ">";
            }
            Text(title) << "</th>";
        }
        *this << "</tr></thead>\n<tbody>\n";
    }
    void ListEnd() { *this << "</tbody></table>\n"; }
    void Row(std::initializer_list<std::string_view> cells) {
        *this << "<tr>";
        std::size_t column = 0;
        for (const std::string_view cell : cells) {
            CellStart(column++);
            Text(cell) << "</td>";
        }
        *this << "</tr>\n";
    }
    // Two texts in one cell, one a line.
    void RowWithPairs(std::initializer_list<std::pair<std::string_view, std::string_view>> cells) {
        *this << "<tr>";
        std::size_t column = 0;
        for (const auto& [first, second] : cells) {
            CellStart(column++);
            Text(first);
            if (!second.empty()) {
                *this << "<br>";
                Text(second);
            }
            *this << "</td>";
        }
        *this << "</tr>\n";
    }
    std::string Take() { return std::move(m_text); }

  private:
    void CellStart(std::size_t column) {
        if (column >= m_whole.size() || !m_whole[column]) {
            *this << "<td>";
        } else {
            *this << (printed() ? "<td style=\"white-space: nowrap\">" : "<td class=\"whole\">");
        }
    }

    ReportHtmlKind m_kind;
    std::string m_text;
    std::vector<bool> m_whole;
};

std::string Count(std::size_t value) {
    return std::to_string(value);
}

std::string SinceText(const ReportFacts& facts) {
    return facts.since.empty() ? std::string("every day in the journal") : "since " + facts.since;
}

void FirstPage(Html& html, const Report& report) {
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
    countRow("Changes " + SinceText(facts), Count(counts.changes));
    countRow("Of them verified", Count(counts.verified));
    html << "</table>\n";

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

void CameraTable(Html& html, const Report& report) {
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

void Differences(Html& html, const ReportDifferences& differences) {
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

void Journal(Html& html, const Report& report) {
    html.Heading("Journal " + SinceText(report.facts), true);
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

std::string HtmlText(std::string_view text) {
    const std::string cell = TableCellText(text);
    std::string escaped;
    escaped.reserve(cell.size());
    for (const char c : cell) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string ReportTitle(const Report& report) {
    return report.facts.site.empty() ? std::string(kTitle)
                                     : std::string(kTitle) + ": " + report.facts.site;
}

std::string ReportHtml(const Report& report, ReportHtmlKind kind, std::string_view paper) {
    Html html(kind);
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
