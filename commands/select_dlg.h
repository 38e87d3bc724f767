#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "commands/command_prompts.h"
#include "ui/velmora_dialog.h"

namespace velmora {

// Dialog 204: how many cameras are selected, and ON or OFF for their DHCP
// client or their automatic address. OFF until the operator says otherwise.
class CSelectDlg final : public VelmoraDialog {
    Q_OBJECT

  public:
    CSelectDlg(int selectedCount, SelectMode mode, QWidget* parent = nullptr);

    // true for ON.
    bool answer() const { return m_answer; }
    SelectMode mode() const { return m_mode; }

    // A click on either radio button.
    void OnRadioClicked();

  private:
    void CreateControls();
    void InitDialog();

    int m_selectedCount;
    SelectMode m_mode;
    bool m_answer = false;
    QLabel* m_modeLabel = nullptr;
    QLineEdit* m_count = nullptr;
    QRadioButton* m_on = nullptr;
    QRadioButton* m_off = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace velmora
