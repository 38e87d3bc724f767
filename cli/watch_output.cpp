#include "cli/watch_output.h"

#include <time.h>

#include <charconv>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cameras/display_width.h"
#include "cli/camera_output.h"
#include "cli/watch_output_sources.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

using Json = nlohmann::ordered_json;

// Event names and MACs are padded so that a person's columns stay straight.
constexpr std::size_t kEventWidth = 16;

std::string Padded(std::string_view text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) {
        padded.append(width - padded.size(), ' ');
    }
    return padded;
}

std::string Seconds(std::chrono::milliseconds duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(duration.count()) / 1000.0);
    return text;
}

std::string MacList(const std::vector<MacAddress>& macs) {
    std::string text;
    for (const MacAddress& mac : macs) {
        text += (text.empty() ? "" : ",") + FormatMacColumn(mac);
    }
    return text;
}

// A count's text as the number it is; texts of our own making, so never bad.
Json CountJson(const std::string& text) {
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string SameIpWords(const WatchEvent& event) {
    if (!event.sources.empty()) {
        std::string words = " from";
        for (const Ipv4Address& source : event.sources) {
            words += " " + FormatDottedAddress(source);
        }
        return words;
    }
    if (event.with.empty()) {
        return {};
    }
    std::string words = " with " + MacList(event.with);
    if (event.withCount > event.with.size()) {
        words += " and " + std::to_string(event.withCount - event.with.size()) + " more";
    }
    return words;
}

Json Head(std::string_view event, std::chrono::system_clock::time_point time) {
    Json line = Json::object();
    line["time"] = UtcTimeText(time);
    line["event"] = std::string(event);
    return line;
}

Json EventJson(const WatchEvent& event, const CameraWatch& watch, bool adminMode,
               std::chrono::system_clock::time_point time) {
    Json line = Head(WatchEventName(event.kind), time);
    line["mac"] = FormatMacColumn(event.mac);
    AddWatchSources(line, event);
    const std::string ip = FormatDottedAddress(event.record.ipAddress());
    switch (event.kind) {
        case WatchEventKind::kAppeared: {
            const std::string_view card = watch.CardName(event.card);
            std::vector<std::string> cards;
            if (!card.empty()) {
                cards.emplace_back(card);
            }
            // A row of what ONVIF said needs its facts; without them it is Velmora's.
            SpokenProtocols spoken = event.spoken;
            if (!event.onvif && spoken.onvifOnly()) {
                spoken.Add(SourceProtocol::kVelmoraRecord);
            }
            const Json row = RowJson(event.record, event.texts, adminMode, card, cards, event.flags,
                                     {spoken, event.onvif, !event.endpoint.empty()});
            for (auto member = row.begin(); member != row.end(); ++member) {
                if (member.key() != "mac") {
                    line[member.key()] = *member;
                }
            }
            break;
        }
        case WatchEventKind::kChanged:
            for (const WatchFieldChange& change : event.changes) {
                line[std::string(change.key)] =
                    change.counts ? Json{{"before", CountJson(change.before)},
                                         {"after", CountJson(change.after)}}
                                  : Json{{"before", change.before}, {"after", change.after}};
            }
            break;
        case WatchEventKind::kLeft:
            line["ip"] = ip;
            line["silent_ms"] = event.silent.count();
            break;
        case WatchEventKind::kBack: {
            line["ip"] = ip;
            line["gone_ms"] = event.silent.count();
            line["restarted"] = event.restarted ? Json(*event.restarted) : Json();
            const std::string_view card = watch.CardName(event.card);
            line["interface"] = card.empty() ? Json() : Json(card);
            break;
        }
        case WatchEventKind::kConflict:
        case WatchEventKind::kConflictCleared:
            line["ip"] = ip;
            line["flag"] = std::string(event.flag);
            if (!event.with.empty()) {
                Json with = Json::array();
                for (const MacAddress& mac : event.with) {
                    with.push_back(FormatMacColumn(mac));
                }
                line["with"] = std::move(with);
                line["with_count"] = event.withCount;
            }
            if (!event.sources.empty()) {
                Json from = Json::array();
                for (const Ipv4Address& source : event.sources) {
                    from.push_back(FormatDottedAddress(source));
                }
                line["from"] = std::move(from);
            }
            break;
        case WatchEventKind::kDirectoryFull:
            line["max_cameras"] = event.limit;
            break;
        case WatchEventKind::kOverflow:
            break;
    }
    return line;
}

std::string TableWords(const WatchEvent& event, const CameraWatch& watch) {
    const std::string ip = FormatDottedAddress(event.record.ipAddress());
    switch (event.kind) {
        case WatchEventKind::kAppeared: {
            const std::string_view card = watch.CardName(event.card);
            std::string words = "ip " + ip + "  fw " + event.record.firmwareVersion() + "  http " +
                                event.texts[static_cast<std::size_t>(CameraColumn::kHttp)] +
                                "  dhcp " +
                                event.texts[static_cast<std::size_t>(CameraColumn::kDhcp)];
            if (!card.empty()) {
                words += "  iface " + std::string(card);
            }
            return words + SourceWords(event);
        }
        case WatchEventKind::kChanged: {
            std::string words;
            for (const WatchFieldChange& change : event.changes) {
                words += (words.empty() ? "" : "  ") + std::string(change.key) + " " +
                         change.before + " -> " + change.after;
            }
            return words;
        }
        case WatchEventKind::kLeft:
            return "ip " + ip + "  silent " + Seconds(event.silent);
        case WatchEventKind::kBack:
            return "ip " + ip + "  gone " + Seconds(event.silent) + "  restarted " +
                   (event.restarted ? (*event.restarted ? "yes" : "no") : "unknown") +
                   SourceWords(event);
        case WatchEventKind::kConflict:
        case WatchEventKind::kConflictCleared:
            return "ip " + ip + "  " + std::string(event.flag) + SameIpWords(event);
        case WatchEventKind::kDirectoryFull:
            return "max " + std::to_string(event.limit) + " cameras";
        case WatchEventKind::kOverflow:
            break;
    }
    return {};
}

}  // namespace

bool ParseWatchFormat(std::string_view text, WatchFormat& format) {
    if (text == "jsonl") {
        format = WatchFormat::kJsonLines;
    } else if (text == "table") {
        format = WatchFormat::kTable;
    } else {
        return false;
    }
    return true;
}

std::string UtcTimeText(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    const time_t seconds = static_cast<time_t>(floor<std::chrono::seconds>(milliseconds).count());
    tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(milliseconds.count() % 1000));
    return text;
}

std::string WatchEventLine(const WatchEvent& event, const CameraWatch& watch, bool adminMode,
                           WatchFormat format, std::chrono::system_clock::time_point time) {
    if (format == WatchFormat::kJsonLines) {
        // Text from the wire is not always UTF-8: such bytes are replaced.
        return EventJson(event, watch, adminMode, time)
                   .dump(-1, ' ', false, Json::error_handler_t::replace) +
               '\n';
    }
    // Escaped as the tables are, so a camera's text cannot break the line.
    return UtcTimeText(time) + "  " + Padded(WatchEventName(event.kind), kEventWidth) +
           FormatMacColumn(event.mac) + "  " + TableCellText(TableWords(event, watch)) + '\n';
}

std::string OverflowLine(std::uint64_t dropped, WatchFormat format,
                         std::chrono::system_clock::time_point time) {
    if (format == WatchFormat::kJsonLines) {
        Json line = Head("overflow", time);
        line["dropped"] = dropped;
        return line.dump() + '\n';
    }
    return UtcTimeText(time) + "  " + Padded("overflow", kEventWidth) + "dropped " +
           std::to_string(dropped) + '\n';
}

std::string WatchTableHeader() {
    return Padded("TIME", 26) + Padded("EVENT", kEventWidth) + Padded("MAC", 19) + "DETAILS\n";
}

}  // namespace velmora::cli
