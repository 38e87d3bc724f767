#pragma once

#include <string>
#include <vector>

#include "journal/journal_entry.h"
#include "protocol/search_packet.h"

namespace velmora {

// One setting a change asked for that the camera no longer shows.
struct SettingDrift {
    std::string key;    // as the journal names it: "ip", "dhcp", "mac", "version", ...
    std::string asked;  // what the change set
    std::string now;    // what the camera shows
};

// What of `asked` the camera's record no longer shows. Keys the record has no
// value for (a firmware file's name) cannot be checked and are left out.
std::vector<SettingDrift> DriftOf(const JournalSettings& asked, const SearchPacket& record);

// "ip 10.0.0.9 -> 10.0.0.20, dhcp off -> on"; empty when nothing differs.
// Only a verified change set anything: one that was not is not checked.
std::string ChangedSinceText(const JournalSettings& asked, const std::string& outcome,
                             const SearchPacket& record);

}  // namespace velmora
