#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "camsim/address_blocks.h"
#include "camsim/answer_scheduler.h"
#include "camsim/camera_set.h"
#include "camsim/camsim_socket.h"
#include "camsim/event_log.h"
#include "camsim/firmware_reboot.h"
#include "camsim/mac_flood.h"
#include "camsim/request_application.h"

namespace velmora::camsim {

struct SimStats {
    std::uint64_t datagrams = 0;
    std::uint64_t searches = 0;
    std::uint64_t acknowledgements = 0;
    std::uint64_t answers = 0;
    std::uint64_t faultAnswers = 0;
    std::uint64_t floodAnswers = 0;  // each with a MAC of its own
    std::uint64_t sendsRefused = 0;
    std::uint64_t foreignRequests = 0;  // from outside the scope: never answered
    std::uint64_t logFailures = 0;
    std::uint64_t requestsApplied = 0;
    // How far behind its moment the latest answer went out: the simulator's own lag.
    std::chrono::microseconds maxLateness{0};

    std::string ToJson() const;
};

// All cameras of the run behind one socket: reads what arrives, dispatches it
// on its op to the cameras it concerns, and sends their answers when due.
class CameraSimulator final {
  public:
    // The log is shared with the upload server and outlives the simulator. The
    // scope says whose searches are answered: loopback's unless in a test network.
    CameraSimulator(std::vector<SimCamera> cameras, const CamsimOptions& options, EventLog& log,
                    SimClock::time_point start, AddressScope scope = {});

    void OnDatagram(const ReceivedDatagram& datagram, SimClock::time_point now);
    void SendDue(DatagramSender& sender, SimClock::time_point now);
    std::optional<SimClock::time_point> NextDue() const;
    const SimStats& stats() const { return m_stats; }
    // Called when a reboot request names one of the cameras and the camera
    // reboots; tells whether the camera's last upload had reported 100.
    void SetRebootHandler(std::function<bool(const SimCamera&)> handler) {
        m_onReboot = std::move(handler);
    }

  private:
    void OnSearch(const SearchPacket& request, const Ipv4Address& requester,
                  SimClock::time_point now);
    void OnAcknowledgement(const SearchPacket& ack, SimClock::time_point now);
    void OnConfigRequest(ConfigRequest kind, const SearchPacket& request, SimClock::time_point now);
    // The flood's answers due by `now`, from the first camera's address.
    void SendFlood(DatagramSender& sender, SimClock::time_point now);
    // Moves the camera to its new MAC in the index; false when another camera has it.
    bool Rekey(std::uint32_t camera, const MacAddress& from, const MacAddress& to);
    SimCamera* FindCamera(const MacAddress& mac);
    bool IsQuiet(const SimCamera& camera, SimClock::time_point now) const {
        return camera.quietUntil > now;
    }

    std::vector<SimCamera> m_cameras;
    std::vector<SearchPacket> m_startup;  // the factory settings
    std::unordered_map<std::uint64_t, std::uint32_t> m_byMac;
    AnswerScheduler m_scheduler;
    std::optional<MacFlood> m_flood;
    EventLog* m_log;
    std::chrono::milliseconds m_ackQuiet;
    std::chrono::milliseconds m_rebootQuiet;
    SimClock::time_point m_start;
    AddressScope m_scope;
    RebootFaults m_rebootFaults;
    std::size_t m_answerEvery;
    std::uint64_t m_searchesAllowed = 0;
    SimStats m_stats;
    std::function<bool(const SimCamera&)> m_onReboot;

    // Reused for every batch of sends.
    std::vector<PendingAnswer> m_due;
    std::vector<DatagramBuffer> m_buffers;
    std::vector<OutgoingDatagram> m_outgoing;
};

}  // namespace velmora::camsim
