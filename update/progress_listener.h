#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QString>

#include "protocol/unique_fd.h"
#include "protocol/wire_constants.h"

namespace velmora {

// The one socket on the write-progress port for every upload of an update. Each
// datagram goes to the upload whose camera sent it; datagrams from any other
// address are dropped, so one camera's progress never moves another's.
//
// A thread of its own drains the socket, so thousands of cameras reporting at
// once do not overrun it while the user-interface thread is busy sending; the
// datagrams reach the handlers on the user-interface thread, in arrival order.
class ProgressListener final : public QObject {
    Q_OBJECT

  public:
    // Gets the datagram's write percentage.
    using Handler = std::function<void(int percent)>;

    explicit ProgressListener(std::uint16_t port = kWriteProgressPort, QObject* parent = nullptr);
    ~ProgressListener() override;
    ProgressListener(const ProgressListener&) = delete;
    ProgressListener& operator=(const ProgressListener&) = delete;

    // Binds the port on every local address, without sharing it. Returns the
    // operator's message when that fails.
    std::optional<QString> Open();
    // Ends the receive thread at once; nothing received before is handed on.
    void Close();
    bool isOpen() const { return m_socket.valid(); }
    std::uint16_t port() const { return m_port; }

    // One upload per camera address; false when the address is taken.
    bool Subscribe(std::uint32_t cameraIpv4, Handler handler);
    void Unsubscribe(std::uint32_t cameraIpv4);
    std::size_t subscriberCount() const { return m_handlers.size(); }

    // Datagrams the kernel dropped on this socket for want of room, as it last
    // said; safe from any thread.
    std::uint64_t droppedDatagrams() const { return m_dropped.load(std::memory_order_relaxed); }

  private:
    // What the user-interface thread needs of one datagram.
    struct ProgressReport {
        std::uint32_t sender = 0;
        std::uint8_t firstByte = 0;
    };

    void ReceiveLoop(std::uint64_t generation);
    void Dispatch(std::uint64_t generation, const std::vector<ProgressReport>& batch);

    std::uint16_t m_port;
    UniqueFd m_socket;
    UniqueFd m_wake;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<std::uint64_t> m_dropped{0};
    // Batches queued by an earlier opening are dropped when they arrive.
    std::uint64_t m_generation = 0;
    // Touched on the user-interface thread only.
    std::unordered_map<std::uint32_t, Handler> m_handlers;
};

}  // namespace velmora
