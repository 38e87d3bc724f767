#include "journal/journal_entry.h"

#include <chrono>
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
    entry.label = request.label;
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
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds{unixMilliseconds}};
    // floor, not a cast: a time before 1970 belongs to the day that began before it
    const sys_days midnight = floor<days>(time);
    const year_month_day date{midnight};
    const hh_mm_ss<milliseconds> clock{time - midnight};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(clock.hours().count()),
                  static_cast<long long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()),
                  static_cast<long long>(clock.subseconds().count()));
    return buffer;
}

bool IsDateText(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    const auto number = [text](std::size_t from, std::size_t count) -> std::optional<unsigned> {
        unsigned value = 0;
        for (const char c : text.substr(from, count)) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value;
    };
    const std::optional<unsigned> year = number(0, 4);
    const std::optional<unsigned> month = number(5, 2);
    const std::optional<unsigned> day = number(8, 2);
    return year && month && day &&
           std::chrono::year_month_day{std::chrono::year{static_cast<int>(*year)},
                                       std::chrono::month{*month}, std::chrono::day{*day}}
               .ok();
}

bool MatchesJournalFilter(const JournalEntry& entry, const JournalFilter& filter) {
    if (!filter.since.empty() && entry.time.substr(0, 10) < filter.since) {
        return false;
    }
    return !filter.mac || entry.mac == FormatMacColumn(*filter.mac);
}

std::string JournalSettingsText(const JournalSettings& settings) {
    std::string text;
    for (const auto& [key, value] : settings) {
        text += (text.empty() ? "" : " ") + key + "=" + value;
    }
    return text;
}

}  // namespace velmora
