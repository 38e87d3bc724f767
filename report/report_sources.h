#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QDateTime>

#include "cameras/camera_directory.h"
#include "report/report_content.h"

namespace velmora {

// The cameras of a list as the report takes them, with their flags.
std::vector<ReportCamera> ReportCamerasOf(const CameraDirectory& cameras);

struct ReportJournal {
    std::vector<ReportJournalLine> lines;
    std::size_t malformedLines = 0;
    std::string error;  // the file cannot be read; a missing journal is an empty one
};
// The whole journal: the report picks its cameras' lines.
ReportJournal ReadReportJournal(const std::filesystem::path& path);

// The moment, this PC and Velmora, as the first page shows them; `now` in
// local time.
ReportFacts MakeReportFacts(const std::string& site, const std::string& cardsSearched,
                            const std::string& since, const QDateTime& now);

}  // namespace velmora
