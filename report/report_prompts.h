#pragma once

#include <optional>

#include <QString>

namespace velmora {

// The report's site name and the first day of the journal it shows, as
// `velmora-cli report --site --since` take them.
struct ReportQuestions {
    QString site;   // may be empty
    QString since;  // "YYYY-MM-DD", a UTC day; empty for the whole journal
};

// What the window's REPORT asks of the operator; the window answers with its
// dark dialogs, tests in code. Nothing is a cancel.
class ReportPrompts {
  public:
    virtual ~ReportPrompts() = default;

    // The site's name and the since day, offered as `suggested`.
    virtual std::optional<ReportQuestions> AskReportSite(const ReportQuestions& suggested) = 0;
    // The file to write: a PDF, or HTML when its name ends in ".html". Empty is a cancel.
    virtual QString PickReportToSave() = 0;
};

}  // namespace velmora
