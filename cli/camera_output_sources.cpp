#include "cli/camera_output_sources.h"

#include "cameras/camera_details.h"
#include "cameras/onvif_record.h"

namespace velmora::cli {
namespace {

nlohmann::ordered_json TextOrNull(const OnvifFacts* facts, std::string OnvifFacts::*field) {
    if (facts == nullptr || (facts->*field).empty()) {
        return nullptr;
    }
    return facts->*field;
}

}  // namespace

RowSources SourcesOf(const CameraDirectory& cameras, std::size_t index) {
    const DirectoryCamera& camera = cameras.camera(index);
    return {camera.spoken, cameras.onvif(index), camera.endpointKeyed};
}

void AddSourceValues(nlohmann::ordered_json& object, const RowSources& sources) {
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const std::string_view name : SourceNames(sources.spoken)) {
        names.push_back(std::string(name));
    }
    object["sources"] = std::move(names);
    const OnvifFacts* facts = sources.onvif ? &*sources.onvif : nullptr;
    object["maker"] = TextOrNull(facts, &OnvifFacts::maker);
    object["model"] = TextOrNull(facts, &OnvifFacts::model);
    object["serial"] = TextOrNull(facts, &OnvifFacts::serial);
    object["hostname"] = TextOrNull(facts, &OnvifFacts::hostname);
    object["clock_offset_s"] = facts != nullptr && facts->clockOffsetS
                                   ? nlohmann::ordered_json(*facts->clockOffsetS)
                                   : nlohmann::ordered_json();
    if (facts != nullptr) {
        object["endpoint"] = facts->endpoint;
        object["xaddr"] = facts->deviceService.empty()
                              ? nlohmann::ordered_json()
                              : nlohmann::ordered_json(facts->deviceService);
        // How far the device let us in, and why it stopped short: a refused
        // login says so here, never as a row that looks complete.
        object["onvif_access"] = std::string(OnvifAccessText(facts->access));
        object["onvif_problem"] = facts->problem.empty() ? nlohmann::ordered_json()
                                                         : nlohmann::ordered_json(facts->problem);
    }
    if (sources.endpointKeyed) {
        object["mac"] = nullptr;
        object["note"] = kMacUnknownNote;
    }
}

}  // namespace velmora::cli
