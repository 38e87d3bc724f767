#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include <QObject>
#include <QSocketNotifier>

#include "protocol/unique_fd.h"
#include "update/unacked_bytes.h"

namespace velmora {

// One upload's TCP connection, on a non-blocking descriptor of its own.
//
// The request goes from the shared file's bytes straight to the kernel: no
// copy waits in a write buffer of this process, so thousands of uploads at once
// cost their sockets' kernel buffers and little else. The descriptor stays open
// until the owner ends the connection, so what the camera had acknowledged can
// still be read after it closed or reset the connection.
class UploadConnection final : public QObject {
    Q_OBJECT

  public:
    explicit UploadConnection(QObject* parent = nullptr);
    ~UploadConnection() override;

    UploadConnection(const UploadConnection&) = delete;
    UploadConnection& operator=(const UploadConnection&) = delete;

    // Starts connecting to a host-order IPv4 address. 0, or the errno when not
    // even that could start; `connected` or `connectFailed` follows a 0.
    int Connect(std::uint32_t ipv4, std::uint16_t port);

    struct Sent {
        std::uint64_t bytes = 0;  // what the kernel took
        int error = 0;            // EAGAIN when it had no room at all
    };
    // Hands the kernel as much of the pieces, in order, as it takes now.
    Sent Send(std::span<const iovec> pieces);
    // Whether `writable` is wanted: only while bytes wait for room.
    void WatchWritable(bool on);

    // What the camera's stack has acknowledged and how the connection stands;
    // `handedOver` is what Send has taken so far.
    std::optional<AckSample> Sample(std::uint64_t handedOver) const;

    // Ends with a reset: a camera cannot take a cut request for a whole one.
    void Reset();
    // Ends in order, once the camera has every byte.
    void Close();

  signals:
    void connected();
    // errno of the failed connection (ECONNREFUSED, ETIMEDOUT, EMFILE, ...).
    void connectFailed(int error);
    void writable();
    // The camera closed or reset the connection, or it failed: Sample tells which.
    void ended();

  private:
    void OnWritable();
    void OnReadable();
    void StopNotifiers();

    UniqueFd m_fd;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    bool m_connecting = false;
    int m_error = 0;  // taken by a read or write, so no longer pending on the socket
};

}  // namespace velmora
