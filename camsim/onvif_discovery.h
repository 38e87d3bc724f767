#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "camsim/address_blocks.h"
#include "camsim/event_log.h"
#include "camsim/onvif_identity.h"
#include "camsim/onvif_options.h"
#include "camsim/wsd_messages.h"
#include "protocol/unique_fd.h"

namespace velmora::camsim {

// The ONVIF cameras' WS-Discovery: a Hello each at the start, a unicast
// ProbeMatches to every matching Probe (multicast or not), a Bye each at the
// stop. Runs on a thread of its own behind one socket on the discovery port,
// shared with other listeners (SO_REUSEADDR).
class OnvifDiscovery final {
  public:
    using Clock = std::chrono::steady_clock;

    // Only the cameras that speak ONVIF; garbage[i] for cameras[i].
    OnvifDiscovery(std::vector<OnvifIdentity> cameras, std::vector<bool> garbage,
                   const OnvifOptions& options, EventLog* log, Clock::time_point start,
                   AddressScope scope);
    ~OnvifDiscovery();
    OnvifDiscovery(const OnvifDiscovery&) = delete;
    OnvifDiscovery& operator=(const OnvifDiscovery&) = delete;

    std::optional<std::string> Start(std::span<const std::string> interfaceNames);
    // Says Bye (unless told not to) and ends the thread.
    void Stop();

  private:
    struct Answer {
        Clock::time_point due;
        std::size_t camera = 0;
        Ipv4Address to{};
        std::uint16_t port = 0;
        std::string relatesTo;
    };

    void Run();
    void OnDatagram(std::string_view bytes, const Ipv4Address& from, std::uint16_t port,
                    bool multicast, Clock::time_point now);
    void SendDue(Clock::time_point now);
    void Announce(bool hello);
    bool SendFrom(const Ipv4Address& source, const Ipv4Address& to, std::uint16_t port,
                  std::string_view bytes);
    // Returns false when the message was heard already (the SOAP-over-UDP repeats).
    bool FirstTime(const std::string& messageId);
    void LogLine(std::string_view what, const Ipv4Address& from, std::string_view detail);

    std::vector<OnvifIdentity> m_cameras;
    std::vector<bool> m_garbage;
    std::uint16_t m_port;
    std::chrono::milliseconds m_delay;
    bool m_bye;
    EventLog* m_log;
    Clock::time_point m_start;
    AddressScope m_scope;
    AppSequence m_sequence;
    std::mt19937_64 m_random;
    UniqueFd m_fd;
    UniqueFd m_wake;
    std::thread m_thread;
    std::vector<Answer> m_answers;  // a heap by due time
    std::deque<std::string> m_heardOrder;
    std::unordered_set<std::string> m_heard;
};

}  // namespace velmora::camsim
