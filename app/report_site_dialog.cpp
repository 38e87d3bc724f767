#include "app/report_site_dialog.h"

#include <array>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "journal/journal_entry.h"
#include "ui/accessible_names.h"
#include "ui/dark_palette.h"

namespace velmora {
namespace {

QLineEdit* AddField(QDialog& dialog, QFormLayout& form, const QString& labelText,
                    const QString& value, const char* editName, const char* labelName) {
    auto* label = new QLabel(labelText, &dialog);
    label->setObjectName(QString::fromLatin1(labelName));
    auto* edit = new QLineEdit(value, &dialog);
    edit->setObjectName(QString::fromLatin1(editName));
    form.addRow(label, edit);
    return edit;
}

bool SinceIsValid(const QString& since) {
    const QString day = since.trimmed();
    return day.isEmpty() || IsDateText(day.toStdString());
}

}  // namespace

std::optional<ReportQuestions> AskReportQuestions(QWidget* window,
                                                  const ReportQuestions& suggested) {
    QDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("Velmora"));
    auto* form = new QFormLayout(&dialog);
    QLineEdit* site = AddField(dialog, *form, QStringLiteral("Site name for the report:"),
                               suggested.site, "reportSiteEdit", "reportSiteLabel");
    QLineEdit* since =
        AddField(dialog, *form, QStringLiteral("Journal since (YYYY-MM-DD, UTC; empty for all):"),
                 suggested.since, "reportSinceEdit", "reportSinceLabel");
    since->setPlaceholderText(QStringLiteral("every day"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // As --since refuses a day that does not exist, OK waits for one.
    const auto check = [ok, since] { ok->setEnabled(SinceIsValid(since->text())); };
    QObject::connect(since, &QLineEdit::textChanged, &dialog, check);
    check();
    static constexpr std::array<AccessibleText, 2> kNames{{
        {"reportSiteEdit", "Site name", {}, "reportSiteLabel"},
        {"reportSinceEdit", "Journal since", "A UTC day as YYYY-MM-DD; empty for the whole journal",
         "reportSinceLabel"},
    }};
    NameControls(dialog, kNames);
    dialog.setAccessibleName(QStringLiteral("Report"));
    ApplyDarkPrompt(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return ReportQuestions{site->text().trimmed(), since->text().trimmed()};
}

}  // namespace velmora
