#include "report/report_csv.h"

#include "plan/csv_writer.h"
#include "report/report_content.h"

namespace velmora {

std::string ReportCamerasCsv(const std::vector<ReportRow>& rows) {
    std::string csv(kReportCsvHeader);
    csv += "\r\n";
    CsvWriter writer(CsvLineEnd::kCrLf);
    for (const ReportRow& row : rows) {
        for (const std::string* field :
             {&row.label, &row.mac, &row.ip, &row.netMask, &row.gateway, &row.dns1, &row.dns2,
              &row.dhcp, &row.firmware, &row.runTime, &row.flags, &row.lastChange, &row.lastOutcome,
              &row.about.sources, &row.about.maker, &row.about.model, &row.about.serial,
              &row.about.hostname, &row.about.clockOffsetS}) {
            writer.Cell(*field);
        }
        writer.EndRow();
    }
    return csv + writer.text();
}

}  // namespace velmora
