#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "journal/journal_entry.h"
#include "protocol/search_packet.h"
#include "verify/outcome.h"

namespace velmora {

// What a firmware update adds to a camera's outcome.
struct FirmwareFacts {
    std::string oldVersion;
    std::string newVersion;   // empty until the camera answered after its reboot
    std::uint64_t bytes = 0;  // of the request, acknowledged by the camera
    double seconds = 0;       // from its upload's start to its outcome
};

// Where one camera of an operation ended, for the window's cells and the
// command line's document alike.
struct CameraOutcome {
    MacAddress mac{};
    // As it was listed when the operation was decided, or as it answered after;
    // none for a camera no longer listed.
    std::optional<Ipv4Address> ip;
    std::string label;  // from a plan, or empty
    Outcome outcome;
    std::optional<SearchPacket> seen;  // its last answer after the request
    std::optional<FirmwareFacts> firmware;
};

// "verified: as asked": the status and its detail, for a tooltip or a line.
std::string DescribeOutcome(const Outcome& outcome);

// The journal's line of a camera's outcome.
JournalEntry OutcomeJournalLine(std::string_view command, const CameraOutcome& camera);

}  // namespace velmora
