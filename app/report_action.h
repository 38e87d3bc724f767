#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <QPushButton>
#include <QWidget>

#include "app/prompter.h"
#include "browser/camera_table_model.h"
#include "operations/background_work.h"
#include "plan/plan_check.h"

namespace velmora {

// What REPORT needs of the window it sits in.
struct ReportWindowHooks {
    // The cards the last search went out of, as the first page names them.
    std::function<std::string()> cardsSearched;
    // The plan last opened, whose labels name the cameras; nothing without one.
    std::function<const PlanCheck*()> plan;
    std::filesystem::path journalPath;
    // A line in the status line while the report is written, and what came
    // of it; empty clears it.
    std::function<void(const QString&)> showStatus;
};

// The REPORT button and what it does: asks for the site's name and a file,
// then writes the handover report of the cameras listed now (their labels and
// differences from the plan last opened, their changes from the journal).
class ReportAction final : public QObject {
    Q_OBJECT

  public:
    ReportAction(QWidget& window, CameraTableModel& model, Prompter& prompter,
                 ReportWindowHooks hooks);

    QPushButton* button() const { return m_button; }
    // A report being written keeps the button off until it is done.
    void setButtonEnabled(bool enabled) {
        m_buttonWanted = enabled;
        m_button->setEnabled(enabled && !writing());
    }
    // True while a report is laid out and written, off the window's thread.
    bool writing() const { return m_work.busy(); }

    void OnReport();

  private:
    CameraTableModel& m_model;
    Prompter& m_prompter;
    ReportWindowHooks m_hooks;
    QPushButton* m_button = nullptr;
    ReportQuestions m_asked;      // offered again next time
    bool m_buttonWanted = false;  // what the window last asked for
    BackgroundWork m_work{this};
};

}  // namespace velmora
