#pragma once

#include <QObject>
#include <QSocketNotifier>

#include "protocol/unique_fd.h"

namespace velmora::cli {

// SIGINT, SIGTERM and SIGHUP as an event of the event loop: the first asks the
// running command to stop cleanly (it then prints its document and exits 130,
// 143 or 129); a second ends the process at once. One per process, for as long
// as a command runs; the default handling comes back when it goes.
class StopSignals final : public QObject {
    Q_OBJECT

  public:
    StopSignals();
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that came, or 0.
    int signal() const { return m_signal; }
    // Readable once a signal came, before the event loop has seen it: work
    // that waits outside the loop (the address probe) polls it too.
    int fd() const { return m_read.get(); }
    // Takes in a signal that came while the event loop did not run.
    void Poll() { OnReadable(); }
    // 128 + the signal, the shell's way of saying how the command ended.
    int exitCode() const { return 128 + m_signal; }

  signals:
    void stopRequested(int signal);

  private:
    void OnReadable();

    UniqueFd m_read;
    UniqueFd m_write;
    QSocketNotifier* m_notifier = nullptr;
    int m_signal = 0;
};

}  // namespace velmora::cli
