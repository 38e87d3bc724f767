#pragma once

#include <array>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QTableView>

#include "app/control_ids.h"
#include "ui/status_line.h"

namespace velmora {

// In the bottom row's free stretch, between the find count and the version label.
inline constexpr QRect kStatusLineRect{500, 535, 340, 20};

// The main window's controls, made as children of the window at their pixel
// rectangles with their texts and object names. The window owns them.
class MainWindowControls final {
  public:
    explicit MainWindowControls(QWidget& window);

    QPushButton* button(ControlId id) const;
    QProgressBar* progress() const { return m_progress; }
    QLineEdit* firmwarePath() const { return m_firmwarePath; }
    QTableView* table() const { return m_table; }
    QLabel* modeLabel() const { return m_modeLabel; }
    QLabel* versionLabel() const { return m_versionLabel; }
    // The window's one line of news: outcomes, warnings, counts.
    StatusLine* statusLine() const { return m_statusLine; }

  private:
    static constexpr int kFirstButton = IDC_START;
    static constexpr int kLastButton = IDC_FACTORY;

    std::array<QPushButton*, kLastButton - kFirstButton + 1> m_buttons{};
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_firmwarePath = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_modeLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    StatusLine* m_statusLine = nullptr;
};

}  // namespace velmora
