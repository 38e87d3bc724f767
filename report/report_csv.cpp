#include "report/report_csv.h"

#include "report/report_content.h"

namespace velmora {

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string ReportCamerasCsv(const std::vector<ReportRow>& rows) {
    std::string csv(kReportCsvHeader);
    csv += "\r\n";
    for (const ReportRow& row : rows) {
        bool first = true;
        for (const std::string* field :
             {&row.label, &row.mac, &row.ip, &row.netMask, &row.gateway, &row.dns1, &row.dns2,
              &row.dhcp, &row.firmware, &row.runTime, &row.flags, &row.lastChange,
              &row.lastOutcome}) {
            csv += first ? "" : ",";
            csv += CsvField(*field);
            first = false;
        }
        csv += "\r\n";
    }
    return csv;
}

}  // namespace velmora
