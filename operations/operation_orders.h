#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_entry.h"
#include "protocol/network_cards.h"
#include "protocol/search_packet.h"
#include "verify/command_verdicts.h"

namespace velmora {

// The operations that send repeated requests and are then proven by a search.
enum class OperationKind { kIpChange, kDhcp, kAutoIp, kMacChange, kReboot, kFactoryReset, kPlan };

// The journal's name: "ip_change", "dhcp", "auto_ip", "mac_change", "reboot",
// "factory_set", "plan_apply".
std::string_view JournalNameOf(OperationKind kind);
// For the operator: "IP change", "DHCP", "Auto-IP", "MAC change", "Reboot",
// "Factory reset", "Plan".
std::string_view DisplayNameOf(OperationKind kind);
// Rounds of requests: five for settings, one for reboot and factory set.
int RoundsOf(OperationKind kind);
// Reboot and factory set are proven by a restart, which may take a while.
bool ProvenByRestart(OperationKind kind);

// One camera of an operation: what each round sends it, and what proves it.
struct CameraOrder {
    SearchPacket before;                 // its answer when the operation was decided
    std::vector<SearchPacket> requests;  // each round, in this order; empty: only judged
    AskedSettings asked;                 // settings operations
    std::optional<MacAddress> newMac;    // MAC change
    std::string label;                   // from a plan, or empty
    JournalSettings journalAsked;        // the settings asked, by name
    // The card it answered on: its requests go out of that one alone, so that
    // no other network hears them (0: not known, every card).
    CardIndex card = 0;
};

struct OperationOrder {
    OperationKind kind = OperationKind::kReboot;
    std::vector<CameraOrder> cameras;  // in the order the requests go out
};

// The IP change dialog's answer for these cameras (list order): one camera
// gets the edited record whole; several get their own record with an
// assigned address and the edited gateway, keeping net mask and DNS.
OperationOrder IpChangeOrder(std::span<const SearchPacket> cameras, const SearchPacket& edited,
                             bool continuous);
// DHCP or Auto-IP on or off.
OperationOrder ModeOrder(OperationKind kind, std::span<const SearchPacket> cameras, bool on);
// The MAC change dialog's edited record for the one selected camera.
OperationOrder MacChangeOrder(const SearchPacket& camera, const SearchPacket& edited);
// Reboot or factory set.
OperationOrder RestartOrder(OperationKind kind, std::span<const SearchPacket> cameras);

// The card each camera answered on, read once when the order is decided.
using CardOfMac = std::function<CardIndex(const MacAddress& mac)>;
void SetCards(OperationOrder& order, const CardOfMac& cardOf);

// The journal's settings of an asked change: addresses dotted, modes "on"/"off".
JournalSettings JournalSettingsOf(const AskedSettings& asked);

}  // namespace velmora
