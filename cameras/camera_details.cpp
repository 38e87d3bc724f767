#include "cameras/camera_details.h"

#include <array>

namespace velmora {
namespace {

struct FlagMeaning {
    std::string_view name;
    std::string_view meaning;
};

constexpr std::array<FlagMeaning, 5> kFlagMeanings = {{
    {"same_ip",
     "Another listed camera answers with the same IP address, so a request to that "
     "address may reach either."},
    {"same_mac",
     "Two devices answer with this MAC address from different addresses, so a "
     "command for it may change either."},
    {"other_subnet",
     "Its IP address lies outside the subnets of the network card it answered "
     "on, so this PC may not reach it at that address."},
    {"two_cards",
     "It answers on two network cards of this PC, which reach one network; its "
     "requests go out of the first."},
    {"stale_xaddr",
     "Its ONVIF service addresses name another host than the one that answered, so "
     "no credentials are sent there."},
}};

}  // namespace

std::string_view RowFlagMeaning(std::string_view flagName) {
    for (const FlagMeaning& flag : kFlagMeanings) {
        if (flag.name == flagName) {
            return flag.meaning;
        }
    }
    return {};
}

std::string CameraDetailsText(std::span<const ColumnSpec> columns, const CameraRowTexts& texts,
                              const RowFlags& flags, const RowMark* outcome,
                              const OnvifFacts* onvif) {
    std::string text;
    for (const ColumnSpec& column : columns) {
        text.append(column.title).append(": ");
        text.append(texts[static_cast<std::size_t>(column.column)]).append("\n");
    }
    text.append("\nFlags:\n");
    const std::vector<std::string_view> names = RowFlagNames(flags);
    if (names.empty()) {
        text.append("none\n");
    }
    for (const std::string_view name : names) {
        text.append(name).append(": ").append(RowFlagMeaning(name)).append("\n");
    }
    if (onvif != nullptr) {
        text.append("\nONVIF:\n").append(OnvifFactsText(*onvif));
    }
    text.append("\nLast outcome:\n");
    text.append(outcome != nullptr && !outcome->text.empty() ? outcome->text
                                                             : "none since the last command");
    text.append("\n");
    return text;
}

}  // namespace velmora
