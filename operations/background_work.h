#pragma once

#include <thread>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace velmora {

// One piece of work at a time on a thread of its own, its result handed to
// the owner's thread by a queued call, so the window stays live while, say,
// the address probe waits for answers. The work holds values only. Going
// away waits for the work (the probe ends within 1.5 s), so no thread
// outlives its owner and a result for an owner that went is never delivered.
class BackgroundWork final {
  public:
    explicit BackgroundWork(QObject* owner) : m_owner(owner) {}
    ~BackgroundWork() { Join(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // True from Start until `done` has run.
    bool busy() const { return m_busy; }

    // Runs `work()` on the thread and then `done(result)` on the owner's.
    // One at a time: callers start only when not busy().
    template <typename Work, typename Done>
    void Start(Work work, Done done) {
        Join();
        m_busy = true;
        m_thread = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            QMetaObject::invokeMethod(
                m_owner,
                [this, done = std::move(done), result = std::move(result)]() mutable {
                    Join();
                    m_busy = false;
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

  private:
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    QObject* m_owner;
    std::thread m_thread;
    bool m_busy = false;
};

}  // namespace velmora
