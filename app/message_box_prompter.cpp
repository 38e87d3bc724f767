#include "app/message_box_prompter.h"

#include <QCursor>
#include <QFileDialog>
#include <QMessageBox>

#include "app/report_site_dialog.h"
#include "commands/command_dialogs.h"
#include "commands/context_menu.h"
#include "mac/mac_change_dlg.h"
#include "plan/plan_dlg.h"
#include "protocol/qt_text.h"
#include "ui/dark_palette.h"
#include "update/notify_dlg.h"
#include "update/update_messages.h"

namespace velmora {
namespace {

const QString kTitle = QStringLiteral("Velmora");

// Qt's own dialog, for the dark look, showing plans only.
QString PickPlan(QWidget* window, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(window);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Plan (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    ApplyDarkPrompt(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

enum class Copyable : bool { kNo, kYes };

void ExecMessage(QWidget* window, const QString& text, Copyable copyable) {
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, window);
    if (copyable == Copyable::kYes) {
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    ApplyDarkPrompt(box);
    box.exec();
}

}  // namespace

void MessageBoxPrompter::ShowMessage(const QString& text) {
    ExecMessage(m_window.data(), text, Copyable::kNo);
}

void MessageBoxPrompter::ShowTextToCopy(const QString& text) {
    ExecMessage(m_window.data(), text, Copyable::kYes);
}

QString MessageBoxPrompter::PickFirmwareFile() {
    // Qt's own dialog, so that it takes the dark look; the filter's pattern is
    // read from its parentheses, so the text shows as written.
    QFileDialog dialog(m_window.data());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("System Files(*.bin)"));
    ApplyDarkPrompt(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<IpChangeAnswer> MessageBoxPrompter::AskIpChange(int selectedCount,
                                                              const SearchPacket& record) {
    return ExecIpChangeDialog(m_window.data(), selectedCount, record);
}

std::optional<bool> MessageBoxPrompter::AskSelect(SelectMode mode, int selectedCount) {
    return ExecSelectDialog(m_window.data(), mode, selectedCount);
}

std::optional<SearchPacket> MessageBoxPrompter::AskMacChange(int selectedCount,
                                                             const SearchPacket& record) {
    CMacChangeDlg dialog(selectedCount, record, m_window.data());
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.record();
}

std::optional<Command> MessageBoxPrompter::ChooseMenuEntry(const std::vector<MenuEntry>& entries) {
    return ExecContextMenu(m_window.data(), entries,
                           m_menuPosition ? m_menuPosition() : QCursor::pos());
}

bool MessageBoxPrompter::ConfirmUpdate(int cameraCount) {
    CNotifyDlg dialog(cameraCount, m_window.data());
    return dialog.exec() == QDialog::Accepted;
}

bool MessageBoxPrompter::ConfirmCancelUpdate() {
    const QString question = QStringFromLatin1(kCancelUpdateQuestion);
    QMessageBox box(QMessageBox::Warning, kTitle, question, QMessageBox::Yes | QMessageBox::No,
                    m_window.data());
    box.setDefaultButton(QMessageBox::No);
    ApplyDarkPrompt(box);
    return box.exec() == QMessageBox::Yes;
}

QString MessageBoxPrompter::PickPlanToSave() {
    return PickPlan(m_window.data(), QFileDialog::AcceptSave);
}

QString MessageBoxPrompter::PickPlanToOpen() {
    return PickPlan(m_window.data(), QFileDialog::AcceptOpen);
}

void MessageBoxPrompter::ShowPlan(PlanSession& session) {
    CPlanDlg dialog(session, m_window.data());
    dialog.exec();
}

}  // namespace velmora

namespace velmora {

std::optional<ReportQuestions> MessageBoxPrompter::AskReportSite(const ReportQuestions& suggested) {
    return AskReportQuestions(m_window.data(), suggested);
}

QString MessageBoxPrompter::PickReportToSave() {
    QFileDialog dialog(m_window.data());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QStringLiteral("Report (*.pdf)"), QStringLiteral("Report as HTML (*.html)")});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    ApplyDarkPrompt(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace velmora
