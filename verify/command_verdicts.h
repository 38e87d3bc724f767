#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/search_packet.h"
#include "verify/outcome.h"
#include "verify/sighting.h"

namespace velmora {

// What a settings request asked of one camera; an empty optional was not asked
// (and is not compared). IP change, DHCP, Auto-IP and a plan line all ask
// through this.
struct AskedSettings {
    std::optional<Ipv4Address> ip;
    std::optional<Ipv4Address> netMask;
    std::optional<Ipv4Address> gateway;
    std::optional<Ipv4Address> dns1;
    std::optional<Ipv4Address> dns2;
    std::optional<bool> dhcp;
    std::optional<bool> autoIp;

    bool hasStaticField() const { return ip || netMask || gateway || dns1 || dns2; }
    friend bool operator==(const AskedSettings&, const AskedSettings&) = default;
};

// One line per field that differs, "ip is 10.0.0.5, asked 10.0.0.9", joined by
// "; " (DHCP and Auto IP as "DHCP is ON, asked OFF"); empty when the record
// shows every asked value.
std::string SettingsDifferences(const AskedSettings& asked, const SearchPacket& record);

// A settings request (IP change, DHCP, Auto-IP, a plan line), judged by the
// camera's last answer after the request, which is its state now: kVerified
// when it shows every asked value ("as asked"), kNotVerified with the
// differences, kMissing ("no answer after the request") without an answer.
Outcome JudgeSettings(const AskedSettings& asked, std::span<const Sighting> sightings);

// A MAC change: the camera answers with its new MAC. `byNewMac` are the answers
// that carry the asked MAC, `byOldMac` those that still carry the old one.
// kVerified "answers as NEW"; kNotVerified "still answers as OLD" when only
// the old MAC answered; kMissing when neither did.
Outcome JudgeMacChange(const MacAddress& asked, std::span<const Sighting> byNewMac,
                       std::span<const Sighting> byOldMac);

// What the answers so far say about a restart, and whether more answers could
// still change that (a caller that can search again waits while !settled).
struct RestartJudgement {
    Outcome outcome;
    bool settled = false;
};

// Light searches count their rounds; a camera that answered this many rounds
// with a run time older than the request did not restart (one may still
// answer while it shuts down).
inline constexpr int kNoRestartRounds = 3;

// Restarted: an answer after the request whose run time (whole seconds) is at
// least 1 and not longer than the time since the request. A run time of 0 is
// what the record says when it has none: while the last answer says 0,
// kNotVerified "restart not shown: its answers carry run time 0", unsettled. No answer at all:
// kNotBack "no answer within W ms" (W = `waited`), unsettled. Answers without a run time only (the
// 231-byte form): kNotVerified "restart not shown: its answers carry no run time", settled. Answers
// with an older run time only: kNotVerified "did not restart: still answers with run time N s",
// settled after kNoRestartRounds rounds. A restart shown: kVerified "restarted: run time N s",
// settled.
RestartJudgement JudgeReboot(std::span<const Sighting> sightings, std::chrono::milliseconds waited);

// A factory set reboots the camera: proven by a restart as for a reboot. The
// factory's values are not on the wire, so the settings are named, not judged:
// the verified detail adds what the camera answers with now ("restarted: run
// time 2 s; now 192.168.0.10, DHCP ON"), and says when they are unchanged from
// `before`, which a camera that ignored the request would show.
RestartJudgement JudgeFactoryReset(const SearchPacket& before, std::span<const Sighting> sightings,
                                   std::chrono::milliseconds waited);

// A firmware update after its reboot request: a restart and a changed version
// make kVerified "OLD -> NEW"; restarted with the old version: kNotVerified
// "restarted, version unchanged OLD"; a changed version without a run time:
// kNotVerified "OLD -> NEW, restart not shown: its answers carry no run time";
// otherwise as JudgeReboot.
RestartJudgement JudgeUpdate(std::string_view oldVersion, std::span<const Sighting> sightings,
                             std::chrono::milliseconds waited);

}  // namespace velmora
