#pragma once

#include <cstddef>
#include <vector>

#include <QString>

namespace velmora {

// What the commands need of the window that holds them.
class CommandHost {
  public:
    virtual ~CommandHost() = default;

    // The selected rows in the order the commands walk them: the window's list
    // order, top row first.
    virtual std::vector<std::size_t> SelectedRows() const = 0;
    // Starts a search when none runs, otherwise asks the running one to stop.
    virtual void StartAction() = 0;
    virtual void EnableCommandButtons(bool enable) = 0;
    // The firmware path edit beside "...".
    virtual QString FirmwarePath() const = 0;
    virtual void SetFirmwarePath(const QString& path) = 0;
    // The update orchestration, after UPDATE's checks.
    virtual bool StartUpdate(const std::vector<std::size_t>& selectedRows, const QString& path) = 0;
    // A line in the window's status line, e.g. while the new addresses are
    // probed; details go to its tooltip.
    virtual void ShowStatus(const QString& message, const QString& details) {
        static_cast<void>(message);
        static_cast<void>(details);
    }
    virtual bool SearchRunning() const = 0;
    virtual bool UpdateRunning() const = 0;
};

}  // namespace velmora
