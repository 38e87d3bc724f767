#include "cli/watch_output_sources.h"

namespace velmora::cli {

// Which protocols the camera is heard by, and for one keyed by its endpoint
// a null "mac" and the endpoint, which then names it in every line.
void AddWatchSources(nlohmann::ordered_json& line, const WatchEvent& event) {
    if (!event.endpoint.empty()) {
        line["mac"] = nullptr;
        line["endpoint"] = event.endpoint;
    }
    const std::vector<std::string_view> names = SourceNames(event.spoken);
    if (!names.empty()) {
        nlohmann::ordered_json sources = nlohmann::ordered_json::array();
        for (const std::string_view name : names) {
            sources.push_back(std::string(name));
        }
        line["sources"] = std::move(sources);
    }
}

// "  src both", and the endpoint of a camera ONVIF gave no MAC of.
std::string SourceWords(const WatchEvent& event) {
    std::string words;
    if (event.spoken.velmora() || event.spoken.onvif()) {
        words =
            "  src " + std::string(FormatSourceCell(event.spoken.velmora(), event.spoken.onvif()));
    }
    if (!event.endpoint.empty()) {
        words += "  endpoint " + event.endpoint;
    }
    return words;
}

}  // namespace velmora::cli
