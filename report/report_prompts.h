#pragma once

#include <optional>

#include <QString>

namespace velmora {

// What the window's REPORT asks of the operator; the window answers with its
// dark dialogs, tests in code. Nothing is a cancel.
class ReportPrompts {
  public:
    virtual ~ReportPrompts() = default;

    // The site's name, offered as `suggested`; may be left empty.
    virtual std::optional<QString> AskReportSite(const QString& suggested) = 0;
    // The file to write: a PDF, or HTML when its name ends in ".html". Empty is a cancel.
    virtual QString PickReportToSave() = 0;
};

}  // namespace velmora
