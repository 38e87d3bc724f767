#include <string>

#include "cameras/camera_details.h"
#include "cameras/onvif_record.h"

namespace velmora {
namespace {

void Line(std::string& text, std::string_view title, std::string_view value) {
    if (!value.empty()) {
        text.append(title).append(": ").append(value).append("\n");
    }
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined.append(joined.empty() ? "" : " ").append(text);
    }
    return joined;
}

}  // namespace

std::string_view OnvifAccessText(OnvifAccess access) {
    switch (access) {
        case OnvifAccess::kOpen:
            return "open";
        case OnvifAccess::kSigned:
            return "signed";
        case OnvifAccess::kNeedsCredentials:
            return "needs credentials";
        case OnvifAccess::kNotAuthorized:
            return "not authorized";
        case OnvifAccess::kUnreachable:
            break;
    }
    return "unreachable";
}

std::string OnvifFactsText(const OnvifFacts& facts) {
    std::string text;
    Line(text, "Maker", facts.maker);
    Line(text, "Model", facts.model);
    Line(text, "Serial", facts.serial);
    Line(text, "Hostname", facts.hostname);
    if (facts.clockOffsetS) {
        Line(text, "Clock offset", std::to_string(*facts.clockOffsetS) + " s");
    }
    if (!facts.mac) {
        Line(text, "MAC", kMacUnknownNote);
    }
    Line(text, "Endpoint", facts.endpoint);
    Line(text, "XAddr", facts.deviceService.empty() ? "none of its host" : facts.deviceService);
    if (facts.staleXaddr || facts.xaddrs.size() > 1) {
        Line(text, "XAddrs offered", Joined(facts.xaddrs));
    }
    Line(text, "Scopes", Joined({facts.scopeName, facts.scopeHardware, facts.scopeLocation}));
    Line(text, "Access", OnvifAccessText(facts.access));
    Line(text, "Problem", facts.problem);
    if (facts.staleXaddr) {
        Line(text, "stale_xaddr", RowFlagMeaning("stale_xaddr"));
    }
    return text;
}

}  // namespace velmora
