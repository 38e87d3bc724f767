#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cameras/camera_directory.h"
#include "cli/camera_output.h"
#include "operations/camera_outcome.h"

namespace velmora::cli {

struct CameraResult {
    std::string mac;
    std::string ip;
    std::string status;
    std::string detail;
    // Further keys a command adds, written after the four above in this order.
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();

    bool verified() const { return status == OutcomeStatusText(OutcomeStatus::kVerified); }
};

// A camera's outcome as a result line: its MAC as the table shows it, the
// address it answers at (or had), the status text and its detail.
CameraResult ResultOf(const CameraOutcome& outcome);
// A camera that was refused or not found, with the record it was listed with.
CameraResult ResultFor(const MacAddress& mac, const SearchPacket* record, OutcomeStatus status,
                       std::string detail);

// 0 when there are results and every one is verified, otherwise 1.
int ExitCodeOf(const std::vector<CameraResult>& results);

// {"results": [...], "cameras": [the rows, as `search --format json` prints them]},
// then the members of `extra` (an object) in their order. Each result carries
// the card its camera answered on in the last search ("interface", null when
// it was not listed).
nlohmann::ordered_json ResultsDocument(
    const std::vector<CameraResult>& results, const CameraDirectory& cameras, bool adminMode,
    const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

// The one document of stdout: json as above; csv the results alone (mac, ip,
// status, detail, interface, then any extra keys); table the results, a blank line, then
// the cameras. The extra top-level members appear in json only.
void WriteResults(std::ostream& out, const std::vector<CameraResult>& results,
                  const CameraDirectory& cameras, bool adminMode, OutputFormat format,
                  const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

}  // namespace velmora::cli
