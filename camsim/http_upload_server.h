#pragma once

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

#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"
#include "protocol/wire_constants.h"

namespace velmora::camsim {

// The ways a camera misbehaves on a firmware upload.
enum class UploadFault : std::uint8_t {
    kDrop,      // closes the connection when half of the body has arrived
    kNoFinish,  // reports write progress up to 90 and never 100
    kStranger,  // reports write progress from an address that is not its own
    kSlowRead,  // reads the upload slowly
    // Reports 100 as soon as the request head arrives, then reads the body
    // slowly through a small receive window and reports 10, 60, 100 after it.
    kEarly100,
};
inline constexpr std::size_t kUploadFaultCount = 5;

struct UploadServerOptions {
    std::size_t cameraLimit = 256;  // the first cameras that take uploads
    std::uint16_t progressPort = kWriteProgressPort;
    std::chrono::milliseconds writeStep{20};  // between two write-progress datagrams
    std::size_t slowReadBytesPerSecond = 1024 * 1024;
    bool hash = true;  // off only to time an uploader faster than the hashing
    Ipv4Address strangerAddress = {127, 0, 0, 2};
    // Per fault, the camera indices it applies to; an empty list means all.
    std::array<std::optional<std::vector<std::size_t>>, kUploadFaultCount> faults;

    bool HasFault(UploadFault fault, std::size_t camera) const;
};

// Reads one "--upload-..." option of velmora-camsim; returns false when the
// name is not one of them, and the error through `error`.
bool ParseUploadOption(std::string_view name, std::string_view value, UploadServerOptions& options,
                       std::string& error);
extern const char* const kUploadUsage;

struct UploadCamera {
    Ipv4Address address{};
    std::uint16_t httpPort = 80;
    MacAddress mac{};
};

// Appends JSON lines to the run's log from any thread, one write per line.
class EventLogFile final {
  public:
    std::optional<std::string> Open(const std::string& path);
    void Write(const std::string& line);

  private:
    std::mutex m_mutex;
    UniqueFd m_fd;
};

// The cameras' HTTP side: each listens on its own address and HTTP port, takes
// the firmware upload, checks its form, logs its size and SHA-256 and then
// reports write progress to the uploader's progress port from its own address.
// Runs on a thread of its own.
class HttpUploadServer final {
  public:
    using Clock = std::chrono::steady_clock;

    HttpUploadServer(std::vector<UploadCamera> cameras, UploadServerOptions options,
                     EventLogFile* log, Clock::time_point start);
    ~HttpUploadServer();
    HttpUploadServer(const HttpUploadServer&) = delete;
    HttpUploadServer& operator=(const HttpUploadServer&) = delete;

    std::optional<std::string> Start();
    void Stop();

    // A reboot request reached the camera (any thread): logged with whether its
    // last upload had reported 100, which it returns.
    bool OnRebootRequest(const MacAddress& mac, const Ipv4Address& address);

  private:
    struct Session;
    struct Report;

    void Run();
    void Accept(std::size_t camera);
    // Returns false when the session is over.
    bool Read(Session& session, Clock::time_point now);
    bool OnHead(Session& session);
    void OnBodyDone(Session& session, Clock::time_point now);
    void SendDueReports(Clock::time_point now);
    // Logs one write-progress datagram and sends it to the uploader.
    void SendProgress(std::size_t camera, const Ipv4Address& to, int percent, bool early,
                      Clock::time_point now);
    int SocketFrom(const Ipv4Address& address);
    std::int64_t ElapsedMs(Clock::time_point now) const;

    std::vector<UploadCamera> m_cameras;
    UploadServerOptions m_options;
    EventLogFile* m_log;
    Clock::time_point m_start;
    std::vector<UniqueFd> m_listeners;
    UniqueFd m_wake;
    std::thread m_thread;
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::vector<Report> m_reports;
    std::vector<std::pair<std::uint32_t, UniqueFd>> m_senders;  // by source address
    std::vector<std::uint8_t> m_buffer;

    std::mutex m_finishedMutex;
    std::unordered_set<std::uint64_t> m_finished;  // MACs whose last upload reported 100
};

}  // namespace velmora::camsim
