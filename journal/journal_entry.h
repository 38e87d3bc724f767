#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "journal/change_request.h"
#include "protocol/search_packet.h"

namespace velmora {

// A camera's settings as the journal records them: "ip", "netmask",
// "gateway", "dns1", "dns2" as dotted text, "dhcp" and "auto_ip" as "on"/"off".
using JournalSettings = std::map<std::string, std::string>;
JournalSettings JournalSettingsOf(const SearchPacket& record);
// "dhcp=off ip=10.0.2.15", as the journal's table and the report show them.
std::string JournalSettingsText(const JournalSettings& settings);

// One line of the journal: a request that changes a camera, or (with a
// result) the verification that followed it.
struct JournalEntry {
    std::string time;  // ISO 8601 UTC, "2026-12-16T05:16:01.123Z"; stamped by the writer
    std::string program;
    std::string command;  // "ip_change", "dhcp", "auto_ip", "mac_change", "reboot", ...
    std::string mac;      // as the table shows it
    std::string label;    // empty when not known
    JournalSettings before;
    JournalSettings asked;
    std::string result;  // verification lines only: "verified", "not verified", "missing"
    std::string detail;

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// Takes each journal line; the writer stamps the time and the program.
using JournalSink = std::function<void(const JournalEntry&)>;

// The line of a change request: its command, the camera's MAC as the table
// shows it, its settings before and the settings asked for.
JournalEntry JournalEntryOf(const ChangeRequest& request);

// One JSON object and a line feed; empty members are left out.
std::string FormatJournalLine(const JournalEntry& entry);
// Nothing for a line that is not such an object.
std::optional<JournalEntry> ParseJournalLine(std::string_view line);

// Milliseconds since 1970 as "YYYY-MM-DDThh:mm:ss.mmmZ", for years 0 to 9999.
std::string FormatUtcTime(std::int64_t unixMilliseconds);
// "YYYY-MM-DD" naming a day of the (proleptic Gregorian) calendar: no
// 2026-02-31, no 2100-02-29.
bool IsDateText(std::string_view text);

struct JournalFilter {
    std::string since;  // "YYYY-MM-DD", or empty for every day
    std::optional<MacAddress> mac;
};
bool MatchesJournalFilter(const JournalEntry& entry, const JournalFilter& filter);

}  // namespace velmora
