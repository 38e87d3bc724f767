#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct ReportRow;

// The header of the report's cameras.csv, one name per column of a row.
inline constexpr std::string_view kReportCsvHeader =
    "label,mac,ip,netmask,gateway,dns1,dns2,dhcp,firmware,run_time,flags,last_change,"
    "last_outcome";

// The rows as CSV (RFC 4180: a field with a comma, quote or line break is
// quoted, its quotes doubled), CRLF line ends as the plan export writes them.
std::string ReportCamerasCsv(const std::vector<ReportRow>& rows);
std::string CsvField(std::string_view text);

}  // namespace velmora
