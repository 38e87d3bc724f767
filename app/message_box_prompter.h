#pragma once

#include <functional>

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "app/prompter.h"

namespace velmora {

// The operator's prompts as the real thing: message boxes, the file dialog, the
// command dialogs (202, 204, 205), the update confirmation (203) and the
// table's pop-up menu (at the mouse pointer unless told otherwise), the site plans' file dialogs
// and plan dialog, and the report's site name and file.
class MessageBoxPrompter final : public Prompter {
  public:
    // The window the prompts are modal to; may be set after construction,
    // since the window itself is given this prompter.
    void setWindow(QWidget* window) { m_window = window; }
    // Where the table's menu opens; at the mouse pointer unless set.
    void setMenuPosition(std::function<QPoint()> where) { m_menuPosition = std::move(where); }

    void ShowMessage(const QString& text) override;
    void ShowTextToCopy(const QString& text) override;
    QString PickFirmwareFile() override;
    std::optional<IpChangeAnswer> AskIpChange(int selectedCount,
                                              const SearchPacket& record) override;
    std::optional<bool> AskSelect(SelectMode mode, int selectedCount) override;
    std::optional<SearchPacket> AskMacChange(int selectedCount,
                                             const SearchPacket& record) override;
    std::optional<Command> ChooseMenuEntry(const std::vector<MenuEntry>& entries) override;
    std::optional<OnvifLoginAnswer> AskOnvifLogin(int cameraCount,
                                                  const QString& firstCamera) override;
    bool ConfirmUpdate(int cameraCount) override;
    bool ConfirmCancelUpdate() override;
    QString PickPlanToSave() override;
    QString PickPlanToOpen() override;
    void ShowPlan(PlanSession& session) override;
    std::optional<ReportQuestions> AskReportSite(const ReportQuestions& suggested) override;
    QString PickReportToSave() override;

  private:
    QPointer<QWidget> m_window;
    std::function<QPoint()> m_menuPosition;
};

}  // namespace velmora
