#include "verify/command_verdicts.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "cameras/camera_columns.h"
#include "protocol/address_text.h"

namespace velmora {
namespace {

constexpr std::string_view kNoRunTime = "restart not shown: its answers carry no run time";
// The record says 0 when a camera has no run time to give, so 0 proves nothing;
// a camera that did restart says 1 or more within a second.
constexpr std::string_view kZeroRunTime = "restart not shown: its answers carry run time 0";

bool CarriesRunTimeOfZero(const SearchPacket& answer) {
    return answer.carriesRunTime() && answer.runTime() == 0;
}

std::string_view OnOff(bool on) {
    return on ? "ON" : "OFF";
}

// Whole seconds, at least one: 0 is also what a camera without a run time says.
bool ShowsRestart(const Sighting& sighting) {
    return sighting.answer.carriesRunTime() && sighting.answer.runTime() >= 1 &&
           std::chrono::seconds(sighting.answer.runTime()) <= sighting.sinceRequest;
}

std::string RunTimeText(const SearchPacket& answer) {
    return std::to_string(answer.runTime()) + " s";
}

// The latest answer that shows a restart: the camera as it came back.
const Sighting* LastRestart(std::span<const Sighting> sightings) {
    const auto found = std::find_if(sightings.rbegin(), sightings.rend(), ShowsRestart);
    return found == sightings.rend() ? nullptr : &*found;
}

// No answer shows a restart: what the answers say instead. The last answer is
// the camera now, so its form decides between "not shown" and "did not restart".
RestartJudgement JudgeNoRestart(std::span<const Sighting> sightings,
                                std::chrono::milliseconds waited) {
    if (sightings.empty()) {
        return {
            {OutcomeStatus::kNotBack, "no answer within " + std::to_string(waited.count()) + " ms"},
            false};
    }
    const SearchPacket& now = sightings.back().answer;
    if (!now.carriesRunTime()) {
        return {{OutcomeStatus::kNotVerified, std::string(kNoRunTime)}, true};
    }
    // Searched on: a camera just back may say 0 in its first second.
    if (CarriesRunTimeOfZero(now)) {
        return {{OutcomeStatus::kNotVerified, std::string(kZeroRunTime)}, false};
    }
    // A camera may answer with its old run time while it shuts down: only
    // several rounds of it show that it stayed up.
    std::set<std::uint64_t> rounds;
    for (const Sighting& sighting : sightings) {
        if (sighting.answer.carriesRunTime()) {
            rounds.insert(sighting.round);
        }
    }
    return {{OutcomeStatus::kNotVerified,
             "did not restart: still answers with run time " + RunTimeText(now)},
            rounds.size() >= static_cast<std::size_t>(kNoRestartRounds)};
}

bool SameSettings(const SearchPacket& a, const SearchPacket& b) {
    return a.ipAddress() == b.ipAddress() && a.netMask() == b.netMask() &&
           a.gateway() == b.gateway() && a.dns1() == b.dns1() && a.dns2() == b.dns2() &&
           a.hasModeFlag(MODE_DHCP) == b.hasModeFlag(MODE_DHCP) &&
           a.hasModeFlag(MODE_AUTO_IP) == b.hasModeFlag(MODE_AUTO_IP);
}

}  // namespace

std::string SettingsDifferences(const AskedSettings& asked, const SearchPacket& record) {
    std::string differences;
    const auto add = [&differences](std::string_view name, const std::string& now,
                                    const std::string& wanted) {
        if (now == wanted) {
            return;
        }
        if (!differences.empty()) {
            differences += "; ";
        }
        differences += std::string(name) + " is " + now + ", asked " + wanted;
    };
    const auto address = [&add](std::string_view name, const std::optional<Ipv4Address>& wanted,
                                const Ipv4Address& now) {
        if (wanted) {
            add(name, FormatDottedAddress(now), FormatDottedAddress(*wanted));
        }
    };
    const auto mode = [&add, &record](std::string_view name, const std::optional<bool>& wanted,
                                      ModeFlag flag) {
        if (wanted) {
            add(name, std::string(OnOff(record.hasModeFlag(flag))), std::string(OnOff(*wanted)));
        }
    };
    address("ip", asked.ip, record.ipAddress());
    address("netmask", asked.netMask, record.netMask());
    address("gateway", asked.gateway, record.gateway());
    address("dns1", asked.dns1, record.dns1());
    address("dns2", asked.dns2, record.dns2());
    mode("DHCP", asked.dhcp, MODE_DHCP);
    mode("Auto IP", asked.autoIp, MODE_AUTO_IP);
    return differences;
}

Outcome JudgeSettings(const AskedSettings& asked, std::span<const Sighting> sightings) {
    if (sightings.empty()) {
        return {OutcomeStatus::kMissing, "no answer after the request"};
    }
    std::string differences = SettingsDifferences(asked, sightings.back().answer);
    if (differences.empty()) {
        return {OutcomeStatus::kVerified, "as asked"};
    }
    return {OutcomeStatus::kNotVerified, std::move(differences)};
}

Outcome JudgeMacChange(const MacAddress& asked, std::span<const Sighting> byNewMac,
                       std::span<const Sighting> byOldMac) {
    if (!byNewMac.empty()) {
        return {OutcomeStatus::kVerified, "answers as " + FormatMacColumn(asked)};
    }
    if (!byOldMac.empty()) {
        return {OutcomeStatus::kNotVerified,
                "still answers as " + FormatMacColumn(byOldMac.back().answer.macAddress())};
    }
    return {OutcomeStatus::kMissing, "no answer after the request"};
}

RestartJudgement JudgeReboot(std::span<const Sighting> sightings,
                             std::chrono::milliseconds waited) {
    if (const Sighting* restart = LastRestart(sightings)) {
        return {{OutcomeStatus::kVerified, "restarted: run time " + RunTimeText(restart->answer)},
                true};
    }
    return JudgeNoRestart(sightings, waited);
}

RestartJudgement JudgeFactoryReset(const SearchPacket& before, std::span<const Sighting> sightings,
                                   std::chrono::milliseconds waited) {
    const Sighting* restart = LastRestart(sightings);
    if (restart == nullptr) {
        return JudgeNoRestart(sightings, waited);
    }
    const SearchPacket& now = restart->answer;
    std::string detail = "restarted: run time " + RunTimeText(now) + "; now " +
                         FormatDottedAddress(now.ipAddress()) + ", DHCP " +
                         std::string(OnOff(now.hasModeFlag(MODE_DHCP)));
    // Unchanged settings are what a camera that ignored the request shows too.
    if (SameSettings(before, now)) {
        detail += "; settings unchanged";
    }
    return {{OutcomeStatus::kVerified, std::move(detail)}, true};
}

RestartJudgement JudgeUpdate(std::string_view oldVersion, std::span<const Sighting> sightings,
                             std::chrono::milliseconds waited) {
    const std::string old(oldVersion);
    if (const Sighting* restart = LastRestart(sightings)) {
        const std::string version = restart->answer.firmwareVersion();
        if (version == old) {
            return {{OutcomeStatus::kNotVerified, "restarted, version unchanged " + old}, true};
        }
        return {{OutcomeStatus::kVerified, old + " -> " + version}, true};
    }
    if (!sightings.empty()) {
        const SearchPacket& now = sightings.back().answer;
        const bool zero = CarriesRunTimeOfZero(now);
        const std::string version = now.firmwareVersion();
        if ((!now.carriesRunTime() || zero) && version != old) {
            return {{OutcomeStatus::kNotVerified,
                     old + " -> " + version + ", " + std::string(zero ? kZeroRunTime : kNoRunTime)},
                    !zero};
        }
    }
    return JudgeNoRestart(sightings, waited);
}

}  // namespace velmora
