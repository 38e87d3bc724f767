#pragma once

#include <array>
#include <string_view>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/velmora_dialog.h"

namespace velmora {

// The controls of dialog 203 by number, and the object name each carries.
// "Yes" (1) and "No" (2) carry the names every dialog gives its buttons 1 and 2.
enum NotifyDialogControlId : int {
    IDC_NOTIFY_SELECT_LABEL = 1038,
    IDC_NOTIFY_QUESTION = 1039,
    IDC_NOTIFY_COUNT = 1040,
};

struct NotifyDialogControlName {
    NotifyDialogControlId id;
    std::string_view objectName;
};

inline constexpr std::array<NotifyDialogControlName, 3> kNotifyDialogControlNames = {{
    {IDC_NOTIFY_SELECT_LABEL, "selectedCamerasLabel"},
    {IDC_NOTIFY_QUESTION, "questionLabel"},
    {IDC_NOTIFY_COUNT, "selectedCountEdit"},
}};

// Dialog 203: asks whether the firmware goes to the selected cameras, showing
// how many they are. "Yes" accepts, "No" rejects; Enter and Escape do nothing.
class CNotifyDlg final : public VelmoraDialog {
    Q_OBJECT

  public:
    static constexpr QPoint kPictureAt{10, 15};

    explicit CNotifyDlg(int selectedCount, QWidget* parent = nullptr);

  private:
    void CreateControls();
    void InitDialog();

    int m_selectedCount;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    QLabel* m_question = nullptr;
    QLineEdit* m_count = nullptr;
};

}  // namespace velmora
