#pragma once

#include <QIODevice>
#include <QPageSize>

namespace velmora {

struct Report;

// The attachments' names, as a program reading the record back looks for them.
inline constexpr const char* kJournalAttachment = "journal.jsonl";
inline constexpr const char* kCamerasAttachment = "cameras.csv";

// Lays the report out on pages of `paper` and writes it as a PDF to `out`:
// every page with the header (title, site and date) and the footer
// ("page 3 of 7"), each table's header row repeated on every page it runs on,
// and the journal lines and the camera list attached. Returns the page count.
int WriteReportPdf(const Report& report, QPageSize::PageSizeId paper, QIODevice& out);

}  // namespace velmora
