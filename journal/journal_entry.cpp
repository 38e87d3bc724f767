#include "journal/journal_entry.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "protocol/address_text.h"

namespace velmora {
namespace {

std::string OnOff(bool on) {
    return on ? "on" : "off";
}

bool ReadSettings(const nlohmann::json& json, const char* key, JournalSettings& settings) {
    const auto found = json.find(key);
    if (found == json.end()) {
        return true;
    }
    if (!found->is_object()) {
        return false;
    }
    for (const auto& [name, value] : found->items()) {
        if (!value.is_string()) {
            return false;
        }
        settings.emplace(name, value.get<std::string>());
    }
    return true;
}

}  // namespace

JournalSettings JournalSettingsOf(const SearchPacket& record) {
    return {{"ip", FormatDottedAddress(record.ipAddress())},
            {"netmask", FormatDottedAddress(record.netMask())},
            {"gateway", FormatDottedAddress(record.gateway())},
            {"dns1", FormatDottedAddress(record.dns1())},
            {"dns2", FormatDottedAddress(record.dns2())},
            {"dhcp", OnOff(record.hasModeFlag(MODE_DHCP))},
            {"auto_ip", OnOff(record.hasModeFlag(MODE_AUTO_IP))}};
}

JournalEntry JournalEntryOf(const ChangeRequest& request) {
    JournalEntry entry;
    entry.command = request.command;
    entry.mac = FormatMacColumn(request.before.macAddress());
    entry.before = JournalSettingsOf(request.before);
    entry.asked = request.asked;
    return entry;
}

std::string FormatJournalLine(const JournalEntry& entry) {
    nlohmann::ordered_json json;
    json["time"] = entry.time;
    json["program"] = entry.program;
    json["command"] = entry.command;
    json["mac"] = entry.mac;
    if (!entry.label.empty()) {
        json["label"] = entry.label;
    }
    if (!entry.before.empty()) {
        json["before"] = entry.before;
    }
    if (!entry.asked.empty()) {
        json["asked"] = entry.asked;
    }
    if (!entry.result.empty()) {
        json["result"] = entry.result;
    }
    if (!entry.detail.empty()) {
        json["detail"] = entry.detail;
    }
    // Invalid UTF-8 from a label is replaced rather than thrown on.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<JournalEntry> ParseJournalLine(std::string_view line) {
    const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    JournalEntry entry;
    const auto text = [&](const char* key, std::string& out, bool required) {
        const auto found = json.find(key);
        if (found == json.end()) {
            return !required;
        }
        if (!found->is_string()) {
            return false;
        }
        out = found->get<std::string>();
        return true;
    };
    if (!text("time", entry.time, true) || !text("program", entry.program, true) ||
        !text("command", entry.command, true) || !text("mac", entry.mac, true) ||
        !text("label", entry.label, false) || !text("result", entry.result, false) ||
        !text("detail", entry.detail, false) || !ReadSettings(json, "before", entry.before) ||
        !ReadSettings(json, "asked", entry.asked)) {
        return std::nullopt;
    }
    return entry;
}

std::string FormatUtcTime(std::int64_t unixMilliseconds) {
    std::int64_t seconds = unixMilliseconds / 1000;
    std::int64_t millis = unixMilliseconds % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::int64_t days = seconds / 86400;
    std::int64_t daySeconds = seconds % 86400;
    if (daySeconds < 0) {
        daySeconds += 86400;
        --days;
    }
    // Days to a civil date (proleptic Gregorian).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(daySeconds / 3600),
                  static_cast<long long>(daySeconds / 60 % 60),
                  static_cast<long long>(daySeconds % 60), static_cast<long long>(millis));
    return buffer;
}

bool IsDateText(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (const std::size_t k : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
    }
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    const int day = (text[8] - '0') * 10 + (text[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool MatchesJournalFilter(const JournalEntry& entry, const JournalFilter& filter) {
    if (!filter.since.empty() && entry.time.substr(0, 10) < filter.since) {
        return false;
    }
    return !filter.mac || entry.mac == FormatMacColumn(*filter.mac);
}

}  // namespace velmora
