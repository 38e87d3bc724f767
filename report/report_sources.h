#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QDateTime>

#include "cameras/camera_directory.h"
#include "journal/journal_lines.h"
#include "report/report_content.h"

namespace velmora {

// The cameras of a list as the report takes them, with their flags.
std::vector<ReportCamera> ReportCamerasOf(const CameraDirectory& cameras);

struct ReportJournal {
    ReportJournalPart part;
    std::size_t malformedLines = 0;  // damaged or over-long lines, skipped
    std::string error;               // the file cannot be read; a missing journal is an empty one
};
// Streams the journal, keeping only what the report of these cameras since
// the day ("YYYY-MM-DD" or empty) needs.
ReportJournal ReadReportJournal(const std::filesystem::path& path,
                                const std::vector<ReportCamera>& cameras, const std::string& since,
                                std::size_t attachmentCap = kJournalAttachmentCap,
                                std::size_t lineBound = kJournalLineBound);

// The moment, this PC and Velmora, as the first page shows them; `now` in
// local time.
ReportFacts MakeReportFacts(const std::string& site, const std::string& cardsSearched,
                            const std::string& since, const QDateTime& now);

}  // namespace velmora
