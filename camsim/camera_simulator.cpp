#include "camsim/camera_simulator.h"

#include <algorithm>

#include "camsim/datagram_log.h"
#include "camsim/json_line.h"
#include "protocol/wire_constants.h"

namespace velmora::camsim {
namespace {

// Answers sent per system call round; bounds the scratch buffers.
constexpr std::size_t kSendRound = 512;

}  // namespace

std::string SimStats::ToJson() const {
    JsonLine json;
    auto n = [](std::uint64_t value) { return static_cast<std::int64_t>(value); };
    json["datagrams"] = n(datagrams);
    json["searches"] = n(searches);
    json["acknowledgements"] = n(acknowledgements);
    json["answers"] = n(answers);
    json["fault_answers"] = n(faultAnswers);
    json["flood_answers"] = n(floodAnswers);
    json["sends_refused"] = n(sendsRefused);
    json["foreign_requests"] = n(foreignRequests);
    json["log_failures"] = n(logFailures);
    json["requests_applied"] = n(requestsApplied);
    json["max_lateness_us"] = maxLateness.count();
    return LineText(json);
}

CameraSimulator::CameraSimulator(std::vector<SimCamera> cameras, const CamsimOptions& options,
                                 EventLog& log, SimClock::time_point start, AddressScope scope)
    : m_cameras(std::move(cameras)),
      m_scheduler(options.seed, options.jitter),
      m_log(&log),
      m_ackQuiet(options.ackQuiet),
      m_rebootQuiet(options.rebootQuiet),
      m_start(start),
      m_scope(scope),
      m_rebootFaults(options.rebootFaults),
      m_answerEvery(std::max<std::size_t>(options.answerEvery, 1)),
      m_buffers(3 * kSendRound) {  // an answer, a stale one and a corrupt one
    if (options.floodPerSecond > 0 && !m_cameras.empty()) {
        m_flood.emplace(options.floodPerSecond, options.seed);
    }
    m_byMac.reserve(m_cameras.size());
    m_startup.reserve(m_cameras.size());
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        if (!m_cameras[i].onvifOnly) {  // deaf to every request of the record
            m_byMac.emplace(MacKey(m_cameras[i].record.macAddress()),
                            static_cast<std::uint32_t>(i));
        }
        m_startup.push_back(m_cameras[i].record);
        m_cameras[i].bootedAt = start;  // its run time counts on from the simulator's start
    }
}

void CameraSimulator::OnDatagram(const ReceivedDatagram& datagram, SimClock::time_point now) {
    ++m_stats.datagrams;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start);
    // Logging comes before parsing, so datagrams dropped below leave a line too. A failed write is
    // counted and the datagram is still handled.
    if (!m_log->Write(FormatLogLine(datagram, elapsed.count()))) {
        ++m_stats.logFailures;
    }
    const auto request = SearchPacket::FromDatagram(datagram.kept());
    if (!request || !request->hasMagic()) {
        return;  // a camera ignores what is not one of its records
    }
    switch (request->op()) {
        case PKT_SEARCH:
            OnSearch(*request, datagram.from, now);
            break;
        case PKT_ACK:
            OnAcknowledgement(*request, now);
            break;
        case PKT_REBOOT: {
            SimCamera* camera = FindCamera(request->macAddress());
            // A camera that ignores the reboot neither restarts nor changes its firmware.
            if (camera && !RefusalOf(ConfigRequest::kReboot, *camera).empty()) {
                camera = nullptr;
            }
            // Asked before the request is applied, so the handler sees the camera as it was before
            // the reboot. Without a handler the upload counts as unfinished.
            const bool afterFinish = camera && m_onReboot && m_onReboot(*camera);
            OnConfigRequest(ConfigRequest::kReboot, *request, now);
            if (camera) {
                const auto index = static_cast<std::size_t>(camera - m_cameras.data());
                // Runs after OnConfigRequest, so the outcome is laid over the state the request
                // left, and its log line follows the request's own. The pointer is still good
                // because the camera is changed in place.
                const RebootOutcome outcome =
                    ApplyRebootOutcome(index, afterFinish, m_rebootFaults, *camera);
                if (!m_log->Write(
                        FormatRebootLine(outcome, *camera, afterFinish, elapsed.count()))) {
                    ++m_stats.logFailures;
                }
            }
            break;
        }
        default:
            if (const auto kind = ConfigRequestOf(request->op())) {
                OnConfigRequest(*kind, *request, now);
            }
            break;
    }
}

void CameraSimulator::OnConfigRequest(ConfigRequest kind, const SearchPacket& request,
                                      SimClock::time_point now) {
    const MacAddress addressed = request.macAddress();
    const auto found = m_byMac.find(MacKey(addressed));
    if (found == m_byMac.end()) {
        return;  // another camera's, or one that has since changed its MAC
    }
    const std::uint32_t index = found->second;
    SimCamera& camera = m_cameras[index];
    // Kept whole because a MAC collision is only found after the request has been applied, and the
    // record then has to go back.
    const SearchPacket before = camera.record;
    ApplyLog applied{kind, addressed, KeepsUninterpretedBytes(request, before),
                     RefusalOf(kind, camera)};
    // A refusal is logged, and the camera stays as it was.
    if (applied.refused.empty()) {
        ApplyRequest(kind, request, {m_startup[index], now, m_rebootQuiet}, camera);
        // The index is touched only when the MAC really changed: Rekey with equal addresses would
        // find the camera's own entry and report a collision.
        if (camera.record.macAddress() != addressed &&
            !Rekey(index, addressed, camera.record.macAddress())) {
            camera.record = before;
            applied.refused = "mac_in_use";
        } else {
            ++m_stats.requestsApplied;
        }
    }
    if (!m_log->Write(FormatApplyLine(applied, camera, m_start, now))) {
        ++m_stats.logFailures;
    }
}

// Inserts the new key before erasing the old one, so a collision leaves the index exactly as it
// was.
bool CameraSimulator::Rekey(std::uint32_t camera, const MacAddress& from, const MacAddress& to) {
    if (!m_byMac.emplace(MacKey(to), camera).second) {
        return false;
    }
    m_byMac.erase(MacKey(from));
    return true;
}

void CameraSimulator::OnSearch(const SearchPacket& request, const Ipv4Address& requester,
                               SimClock::time_point now) {
    ++m_stats.searches;
    if (!m_scope.Allows(requester)) {
        ++m_stats.foreignRequests;
        return;
    }
    if (m_flood) {
        m_flood->Aim(requester, request.tag(), now);
    }
    if (m_searchesAllowed++ % m_answerEvery != 0) {
        return;
    }
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        if (!IsQuiet(m_cameras[i], now) && !m_cameras[i].onvifOnly) {
            m_scheduler.Schedule(static_cast<std::uint32_t>(i), requester, request.tag(), now);
        }
    }
}

void CameraSimulator::OnAcknowledgement(const SearchPacket& ack, SimClock::time_point now) {
    ++m_stats.acknowledgements;
    if (SimCamera* camera = FindCamera(ack.macAddress())) {
        // With an ack quiet time of 0 this equals `now`, and IsQuiet asks for strictly later, so
        // the camera is not silenced.
        camera->quietUntil = now + m_ackQuiet;
    }
}

SimCamera* CameraSimulator::FindCamera(const MacAddress& mac) {
    const auto found = m_byMac.find(MacKey(mac));
    return found == m_byMac.end() ? nullptr : &m_cameras[found->second];
}

void CameraSimulator::SendDue(DatagramSender& sender, SimClock::time_point now) {
    while (true) {
        m_due.clear();
        m_scheduler.TakeDue(now, kSendRound, m_due);
        if (m_due.empty()) {
            SendFlood(sender, now);
            return;
        }
        m_outgoing.clear();
        std::size_t buffer = 0;
        for (const PendingAnswer& answer : m_due) {
            const SimCamera& camera = m_cameras[answer.camera];
            if (IsQuiet(camera, now)) {
                continue;  // acknowledged while its answer waited
            }
            m_stats.maxLateness =
                std::max(m_stats.maxLateness,
                         std::chrono::duration_cast<std::chrono::microseconds>(now - answer.due));
            DatagramBuffer& bytes = m_buffers[buffer++];
            const std::size_t length = WriteAnswer(camera, answer.tag, now, bytes);
            m_outgoing.push_back({camera.address, answer.requester, kAnswerPort, &bytes, length});
            ++m_stats.answers;
            if (camera.answersTwice) {
                SimCamera stale = camera;
                stale.record = m_startup[answer.camera];
                DatagramBuffer& staleBytes = m_buffers[buffer++];
                const std::size_t staleLength = WriteAnswer(stale, answer.tag, now, staleBytes);
                m_outgoing.push_back(
                    {camera.address, answer.requester, kAnswerPort, &staleBytes, staleLength});
                ++m_stats.answers;
            }
            if (camera.fault) {
                DatagramBuffer& faultBytes = m_buffers[buffer++];
                const std::size_t faultLength =
                    WriteFaultAnswer(camera, answer.tag, now, faultBytes);
                m_outgoing.push_back(
                    {camera.address, answer.requester, kAnswerPort, &faultBytes, faultLength});
                ++m_stats.faultAnswers;
            }
        }
        m_stats.sendsRefused += sender.Send(m_outgoing);
    }
}

}  // namespace velmora::camsim

namespace velmora::camsim {

std::optional<SimClock::time_point> CameraSimulator::NextDue() const {
    const auto answers = m_scheduler.NextDue();
    const auto flood = m_flood ? m_flood->NextDue() : std::nullopt;
    if (answers && flood) {
        return std::min(*answers, *flood);
    }
    return answers ? answers : flood;
}

void CameraSimulator::SendFlood(DatagramSender& sender, SimClock::time_point now) {
    if (!m_flood) {
        return;
    }
    SimCamera flooder = m_cameras.front();
    flooder.fault.reset();
    while (const std::size_t due = m_flood->TakeDue(now, kSendRound)) {
        m_outgoing.clear();
        for (std::size_t i = 0; i < due; ++i) {
            flooder.record.setMacAddress(m_flood->NextMac());
            const std::size_t length = WriteAnswer(flooder, m_flood->tag(), now, m_buffers[i]);
            m_outgoing.push_back(
                {flooder.address, m_flood->requester(), kAnswerPort, &m_buffers[i], length});
        }
        m_stats.floodAnswers += due;
        m_stats.sendsRefused += sender.Send(m_outgoing);
    }
}

}  // namespace velmora::camsim
