#include "report/report_wording.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace velmora {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Civil {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;
};

std::optional<int> Number(std::string_view text, std::size_t at, std::size_t length) {
    if (at + length > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + length, value);
    if (error != std::errc() || end != first + length) {
        return std::nullopt;
    }
    return value;
}

// "YYYY-MM-DD" at the text's start.
std::optional<Civil> ParseDay(std::string_view text) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const auto year = Number(text, 0, 4);
    const auto month = Number(text, 5, 2);
    const auto day = Number(text, 8, 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    return Civil{*year, *month, *day};
}

// Days since 1970-01-01 and back, by the standard calendar, so that an
// offset carries a time across midnight, a month's or a year's end.
std::int64_t DaysOf(const Civil& date) {
    using namespace std::chrono;
    return sys_days(year(date.year) / month(static_cast<unsigned>(date.month)) /
                    day(static_cast<unsigned>(date.day)))
        .time_since_epoch()
        .count();
}

Civil CivilOf(std::int64_t days) {
    using namespace std::chrono;
    const year_month_day date{sys_days(std::chrono::days(days))};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

std::string CivilText(const Civil& date) {
    return std::to_string(date.day) + " " + kMonths[static_cast<std::size_t>(date.month - 1)] +
           " " + std::to_string(date.year);
}

std::string TwoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::string ZoneText(int offsetMinutes) {
    if (offsetMinutes == 0) {
        return "UTC";
    }
    const int size = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    std::string text =
        std::string("UTC") + (offsetMinutes < 0 ? "-" : "+") + std::to_string(size / 60);
    if (size % 60 != 0) {
        text += ":" + TwoDigits(size % 60);
    }
    return text;
}

std::string LocalTimeText(std::string_view utcTime, int offsetMinutes) {
    const std::optional<Civil> day = ParseDay(utcTime);
    if (!day || utcTime.size() < 16 || utcTime[10] != 'T' || utcTime[13] != ':') {
        return std::string(utcTime);
    }
    const auto hour = Number(utcTime, 11, 2);
    const auto minute = Number(utcTime, 14, 2);
    if (!hour || !minute || *hour > 23 || *minute > 59) {
        return std::string(utcTime);
    }
    const std::int64_t minutes =
        DaysOf(*day) * 1440 + std::int64_t{*hour} * 60 + *minute + offsetMinutes;
    const std::int64_t days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
    const auto ofDay = static_cast<int>(minutes - days * 1440);
    return CivilText(CivilOf(days)) + ", " + TwoDigits(ofDay / 60) + ":" + TwoDigits(ofDay % 60) +
           " " + ZoneText(offsetMinutes);
}

std::string DayText(std::string_view day) {
    const std::optional<Civil> date = ParseDay(day);
    return date && day.size() == 10 ? CivilText(*date) : std::string(day);
}

std::string CommandName(std::string_view command) {
    // The journal's command keys, as the operations and the firmware rollout write them.
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"ip_change", "IP change"},
        {"dhcp", "DHCP setting"},
        {"auto_ip", "Auto-IP setting"},
        {"mac_change", "MAC address change"},
        {"reboot", "Reboot"},
        {"factory_set", "Factory reset"},
        {"plan_apply", "Settings from the plan"},
        {"firmware_update", "Firmware update"},
    };
    for (const auto& [key, name] : kNames) {
        if (key == command) {
            return std::string(name);
        }
    }
    return std::string(command);
}

}  // namespace velmora
