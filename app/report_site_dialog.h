#pragma once

#include <optional>

#include <QWidget>

#include "report/report_prompts.h"

namespace velmora {

// The dark dialog of REPORT: the site's name and the since day, which must
// be a day that exists (YYYY-MM-DD) or empty before OK takes it.
std::optional<ReportQuestions> AskReportQuestions(QWidget* window,
                                                  const ReportQuestions& suggested);

}  // namespace velmora
