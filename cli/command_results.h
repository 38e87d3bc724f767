#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/camera_list.h"
#include "cli/camera_output.h"

namespace velmora::cli {

// How a camera ended. Only kVerified counts as done.
inline constexpr std::string_view kVerified = "verified";
inline constexpr std::string_view kNotVerified = "not verified";
inline constexpr std::string_view kNotBack = "not back";
inline constexpr std::string_view kFailed = "failed";
inline constexpr std::string_view kRefused = "refused";  // a check stopped the command first

struct CameraResult {
    std::string mac;
    std::string ip;
    std::string status;
    std::string detail;
    // Further keys a command adds, written after the four above in this order.
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();

    bool verified() const { return status == kVerified; }
};

// 0 when there are results and every one is verified, otherwise 1.
int ExitCodeOf(const std::vector<CameraResult>& results);

// {"results": [...], "cameras": [the rows, as `search --format json` prints them]}
nlohmann::ordered_json ResultsDocument(const std::vector<CameraResult>& results,
                                       const CameraList& cameras, bool adminMode);

// The one document of stdout: json as above; csv the results alone (mac, ip,
// status, detail, then any extra keys); table the results, a blank line, then
// the cameras.
void WriteResults(std::ostream& out, const std::vector<CameraResult>& results,
                  const CameraList& cameras, bool adminMode, OutputFormat format);

}  // namespace velmora::cli
