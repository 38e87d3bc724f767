#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "camsim/event_log.h"
#include "camsim/upload_options.h"
#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"
#include "protocol/wire_constants.h"

namespace velmora::camsim {

struct UploadCamera {
    Ipv4Address address{};
    std::uint16_t httpPort = 80;
    MacAddress mac{};
    bool onvif = false;     // serves the device service on the same port
    std::size_t index = 0;  // the camera's index in the run
};

class OnvifService;

// The cameras' HTTP side: each listens on its own address and HTTP port, takes
// the firmware upload, checks its form, logs its size and SHA-256 and then
// reports write progress to the uploader's progress port from its own address.
// Runs on a thread of its own.
class HttpUploadServer final {
  public:
    using Clock = std::chrono::steady_clock;

    HttpUploadServer(std::vector<UploadCamera> cameras, UploadServerOptions options, EventLog* log,
                     Clock::time_point start);
    ~HttpUploadServer();
    HttpUploadServer(const HttpUploadServer&) = delete;
    HttpUploadServer& operator=(const HttpUploadServer&) = delete;

    // Before Start: the ONVIF cameras' device service, which outlives the server.
    void ServeOnvif(OnvifService* service) { m_onvif = service; }
    std::optional<std::string> Start();
    void Stop();

    // A reboot request reached the camera (any thread): logged with whether its
    // last upload had reported 100, which it returns.
    bool OnRebootRequest(const MacAddress& mac, const Ipv4Address& address);

  private:
    struct Session;
    struct UploadReport;

    void Run();
    // Fills what the next poll waits for and returns its time-out.
    int PrepareWaits(Clock::time_point now, std::vector<pollfd>& waits) const;
    // Reads the sessions the poll found ready and drops those that are over.
    void ServeSessions(const std::vector<pollfd>& waits);
    void Accept(std::size_t camera);
    // Returns false when the session is over.
    bool Read(Session& session, Clock::time_point now);
    // Takes bytes into the head; once it is whole, leaves in bytes what follows it.
    bool TakeHead(Session& session, std::span<const std::uint8_t>& bytes, Clock::time_point now);
    bool FeedBody(Session& session, std::span<const std::uint8_t> bytes);
    bool OnHead(Session& session);
    void OnBodyDone(Session& session, Clock::time_point now);
    bool OnOnvifHead(Session& session);
    // Returns false when the session is over; the reply may wait for its moment.
    bool FeedOnvif(Session& session, std::span<const std::uint8_t> bytes, Clock::time_point now);
    bool SendOnvifReply(Session& session, Clock::time_point now);
    void SendDueReports(Clock::time_point now);
    // Logs one write-progress datagram and sends it to the uploader; early: it
    // claims what the camera does not have, bodyRead: of the body, when known.
    void SendProgress(std::size_t camera, const Ipv4Address& to, int percent, bool early,
                      Clock::time_point now, std::int64_t bodyRead = -1);
    int SocketFrom(const Ipv4Address& address);
    std::int64_t ElapsedMs(Clock::time_point now) const;

    std::vector<UploadCamera> m_cameras;
    UploadServerOptions m_options;
    EventLog* m_log;
    OnvifService* m_onvif = nullptr;
    Clock::time_point m_start;
    std::vector<UniqueFd> m_listeners;
    UniqueFd m_wake;
    std::thread m_thread;
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::vector<UploadReport> m_reports;
    std::vector<std::pair<std::uint32_t, UniqueFd>> m_senders;  // by source address
    std::vector<std::uint8_t> m_buffer;

    std::mutex m_finishedMutex;
    std::unordered_set<std::uint64_t> m_finished;  // MACs whose last upload reported 100
};

}  // namespace velmora::camsim
