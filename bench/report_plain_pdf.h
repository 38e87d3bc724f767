#pragma once

#include <QIODevice>
#include <QPageSize>

#include "report/report_content.h"

// The benchmark's baseline: the report's pages drawn as plainly as Qt allows
// (the same tables, header rows on every page, header and footer, the two
// attachments), with none of Velmora's layout code.
int WritePlainPdf(const velmora::Report& report, QPageSize::PageSizeId paper, QIODevice& out);
