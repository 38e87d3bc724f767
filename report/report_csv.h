#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct ReportRow;

// The header of the report's cameras.csv, one name per column of a row.
inline constexpr std::string_view kReportCsvHeader =
    "label,mac,ip,netmask,gateway,dns1,dns2,dhcp,firmware,run_time,flags,last_change,"
    "last_outcome,sources,maker,model,serial,hostname,clock_offset_s";

// The rows as CSV (CsvCell: quoted, sanitised and formula-guarded), CRLF line
// ends as the plan export writes them.
std::string ReportCamerasCsv(const std::vector<ReportRow>& rows);

}  // namespace velmora
