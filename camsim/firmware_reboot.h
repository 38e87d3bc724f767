#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camsim/camera_set.h"

namespace velmora::camsim {

// The version a camera comes back with after a finished upload: the last run of
// digits in its version text counted up by one ("4.1.9" gives "4.1.10"), or "1"
// appended when the text has no digit. Never longer than a version field holds.
std::string NextFirmwareVersion(std::string_view version);

struct RebootOutcome {
    std::string oldVersion;
    std::string newVersion;
    bool neverBack = false;
};

// What the reboot does beyond the request itself (run time 0, silent for its
// reboot time): a camera whose last upload reported 100 takes the new version
// unless it is one of sameVersion; one of neverBack stays silent for good. A
// camera rebooted without a finished upload keeps its version.
RebootOutcome ApplyRebootOutcome(std::size_t index, bool afterFinishedUpload,
                                 const RebootFaults& faults, SimCamera& camera);

// The log line for an outcome.
std::string FormatRebootLine(const RebootOutcome& outcome, const SimCamera& camera,
                             bool afterFinishedUpload, std::int64_t elapsedMs);

// "1,3,7": camera indices from 0; the message when the text is not such a list.
std::optional<std::string> ParseCameraIndices(std::string_view text,
                                              std::vector<std::size_t>& indices);

}  // namespace velmora::camsim
