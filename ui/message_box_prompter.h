#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/prompter.h"

namespace velmora {

// The operator's prompts as the system's own message box and file dialog.
class MessageBoxPrompter final : public Prompter {
  public:
    // The window the prompts are modal to; may be set after construction,
    // since the window itself is given this prompter.
    void setWindow(QWidget* window) { m_window = window; }

    void ShowMessage(const QString& text) override;
    QString PickFirmwareFile() override;

  private:
    QPointer<QWidget> m_window;
};

}  // namespace velmora
