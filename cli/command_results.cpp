#include "cli/command_results.h"

#include <algorithm>
#include <unordered_map>

#include "cameras/camera_columns.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

// The extra keys of all results, in the order they first appear.
std::vector<std::string> ExtraKeys(const std::vector<CameraResult>& results) {
    std::vector<std::string> keys;
    for (const CameraResult& result : results) {
        for (const auto& [key, value] : result.extra.items()) {
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

// The card each listed camera answered on, by its MAC text.
std::unordered_map<std::string, std::string> InterfacesByMac(const CameraDirectory& cameras) {
    std::unordered_map<std::string, std::string> cards;
    cards.reserve(cameras.size());
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        cards.emplace(FormatMacColumn(cameras.camera(i).mac()), InterfaceOf(cameras, i));
    }
    return cards;
}

std::string InterfaceIn(const std::unordered_map<std::string, std::string>& cards,
                        const std::string& mac) {
    const auto found = cards.find(mac);
    return found != cards.end() ? found->second : std::string();
}

std::string TextOf(const nlohmann::ordered_json& value) {
    if (value.is_null()) {
        return {};
    }
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

CameraResult ResultOf(const CameraOutcome& outcome) {
    CameraResult result;
    result.mac = FormatMacColumn(outcome.mac);
    result.ip = outcome.ip ? FormatDottedAddress(*outcome.ip) : std::string();
    result.status = OutcomeStatusText(outcome.outcome.status);
    result.detail = outcome.outcome.detail;
    if (!outcome.label.empty()) {
        result.extra["label"] = outcome.label;
    }
    return result;
}

CameraResult ResultFor(const MacAddress& mac, const SearchPacket* record, OutcomeStatus status,
                       std::string detail) {
    CameraResult result;
    result.mac = FormatMacColumn(mac);
    result.ip = record ? FormatDottedAddress(record->ipAddress()) : std::string();
    result.status = OutcomeStatusText(status);
    result.detail = std::move(detail);
    return result;
}

int ExitCodeOf(const std::vector<CameraResult>& results) {
    const bool allVerified = !results.empty() && std::all_of(results.begin(), results.end(),
                                                             [](const CameraResult& result) {
                                                                 return result.verified();
                                                             });
    return allVerified ? 0 : 1;
}

nlohmann::ordered_json ResultsDocument(const std::vector<CameraResult>& results,
                                       const CameraDirectory& cameras, bool adminMode,
                                       const nlohmann::ordered_json& extra) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const auto cards = InterfacesByMac(cameras);
    for (const CameraResult& result : results) {
        const std::string card = InterfaceIn(cards, result.mac);
        nlohmann::ordered_json entry = {
            {"mac", result.mac},
            {"ip", result.ip},
            {"status", result.status},
            {"detail", result.detail},
            {"interface", card.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(card)}};
        for (const auto& [key, value] : result.extra.items()) {
            entry[key] = value;
        }
        list.push_back(std::move(entry));
    }
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["results"] = std::move(list);
    document["cameras"] = CamerasJson(cameras, adminMode);
    for (const auto& [key, value] : extra.items()) {
        document[key] = value;
    }
    return document;
}

void WriteResults(std::ostream& out, const std::vector<CameraResult>& results,
                  const CameraDirectory& cameras, bool adminMode, OutputFormat format,
                  const nlohmann::ordered_json& extra) {
    if (format == OutputFormat::kJson) {
        WriteJson(out, ResultsDocument(results, cameras, adminMode, extra));
        return;
    }
    const std::vector<std::string> extraKeys = ExtraKeys(results);
    std::vector<std::string> titles = {"mac", "ip", "status", "detail", "interface"};
    titles.insert(titles.end(), extraKeys.begin(), extraKeys.end());
    std::vector<std::vector<std::string>> rows;
    const auto cards = InterfacesByMac(cameras);
    for (const CameraResult& result : results) {
        std::vector<std::string>& row = rows.emplace_back(std::vector{
            result.mac, result.ip, result.status, result.detail, InterfaceIn(cards, result.mac)});
        for (const std::string& key : extraKeys) {
            row.push_back(result.extra.contains(key) ? TextOf(result.extra[key]) : std::string());
        }
    }
    if (format == OutputFormat::kCsv) {
        WriteCsvLine(out, titles);
        for (const auto& row : rows) {
            WriteCsvLine(out, row);
        }
        return;
    }
    WriteAlignedTable(out, titles, rows);
    out << '\n';
    WriteCameras(out, cameras, adminMode, OutputFormat::kTable);
}

}  // namespace velmora::cli
