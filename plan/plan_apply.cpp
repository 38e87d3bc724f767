#include "plan/plan_apply.h"

#include "browser/camera_columns.h"
#include "plan/plan_requests.h"
#include "protocol/address_text.h"

namespace velmora {
namespace {

constexpr std::string_view kApplyCommand = "plan_apply";

JournalSettings AskedSettings(const PlanTarget& target) {
    JournalSettings asked;
    const auto address = [&](const char* name, const std::optional<Ipv4Address>& value) {
        if (value) {
            asked.emplace(name, FormatDottedAddress(*value));
        }
    };
    address("ip", target.ip);
    address("netmask", target.netMask);
    address("gateway", target.gateway);
    address("dns1", target.dns1);
    address("dns2", target.dns2);
    if (target.dhcp) {
        asked.emplace("dhcp", *target.dhcp ? "on" : "off");
    }
    if (target.autoIp) {
        asked.emplace("auto_ip", *target.autoIp ? "on" : "off");
    }
    return asked;
}

}  // namespace

PlanApply::PlanApply(PlanSender send, PlanJournalSink journal, PlanApplySettings settings,
                     QObject* parent)
    : QObject(parent),
      m_send(std::move(send)),
      m_journal(std::move(journal)),
      m_settings(settings) {
    m_timer.setInterval(m_settings.interval);
    connect(&m_timer, &QTimer::timeout, this, &PlanApply::OnTick);
}

bool PlanApply::Start(const PlanCheck& check) {
    if (check.hasErrors() || running()) {
        return false;
    }
    m_cameras = check.cameras;
    m_requests.clear();
    m_changing = 0;
    m_roundsSent = 0;
    m_sendFailures = 0;
    m_firstSendFailure.clear();
    for (const PlannedCamera& camera : m_cameras) {
        if (!camera.now) {
            continue;
        }
        const std::vector<SearchPacket> requests = PlanRequests(*camera.now, camera.target);
        if (requests.empty()) {
            continue;
        }
        ++m_changing;
        m_requests.insert(m_requests.end(), requests.begin(), requests.end());
        if (m_journal) {
            JournalEntry entry;
            entry.command = kApplyCommand;
            entry.mac = FormatMacColumn(camera.mac);
            entry.label = camera.label;
            entry.before = JournalSettingsOf(*camera.now);
            entry.asked = AskedSettings(camera.target);
            m_journal(entry);
        }
    }
    if (m_requests.empty() || m_settings.rounds <= 0) {
        emit sent();
        return true;
    }
    m_timer.start();
    return true;
}

void PlanApply::OnTick() {
    if (m_roundsSent >= m_settings.rounds) {
        return;
    }
    for (const SearchPacket& request : m_requests) {
        if (const TransportError error = m_send(request)) {
            if (m_sendFailures++ == 0) {
                m_firstSendFailure = *error;
            }
        }
    }
    if (++m_roundsSent == m_settings.rounds) {
        m_timer.stop();
        emit sent();
    }
}

std::vector<PlanVerdict> PlanApply::Verify(std::span<const SearchPacket> found) {
    std::vector<PlanVerdict> verdicts = VerifyPlan(m_cameras, found);
    if (m_journal) {
        for (const PlanVerdict& verdict : verdicts) {
            JournalEntry entry;
            entry.command = kApplyCommand;
            entry.mac = FormatMacColumn(verdict.mac);
            entry.label = verdict.label;
            entry.result = VerifyStatusText(verdict.status);
            entry.detail = verdict.detail;
            m_journal(entry);
        }
    }
    return verdicts;
}

}  // namespace velmora
