#include "cli/option_readers.h"

#include <algorithm>

#include "journal/journal_entry.h"
#include "protocol/address_text.h"

namespace velmora::cli {
namespace {

std::optional<std::string> ParseMac(const QString& text, MacAddress& mac) {
    const auto parsed = ParseStrictMac(text.toStdString());
    if (!parsed) {
        return "'" + text.toStdString() + "' is not a MAC address";
    }
    mac = *parsed;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadMilliseconds(const QCommandLineParser& parser, const QString& name,
                                            std::chrono::milliseconds& value, std::int64_t low,
                                            std::int64_t high) {
    std::int64_t number = 0;
    if (auto error = ReadInRange(parser, name, low, high, number)) {
        return error;
    }
    value = std::chrono::milliseconds(number);
    return std::nullopt;
}

std::optional<std::string> ReadOptionalMilliseconds(const QCommandLineParser& parser,
                                                    const QString& name,
                                                    std::optional<std::chrono::milliseconds>& value,
                                                    std::int64_t low, std::int64_t high) {
    if (!parser.isSet(name)) {
        return std::nullopt;
    }
    std::chrono::milliseconds read{};
    if (auto error = ReadMilliseconds(parser, name, read, low, high)) {
        return error;
    }
    value = read;
    return std::nullopt;
}

std::optional<std::string> ReadOptionalInRange(const QCommandLineParser& parser,
                                               const QString& name, std::int64_t low,
                                               std::int64_t high,
                                               std::optional<std::int64_t>& value) {
    if (!parser.isSet(name)) {
        return std::nullopt;
    }
    std::int64_t read = 0;
    if (auto error = ReadInRange(parser, name, low, high, read)) {
        return error;
    }
    value = read;
    return std::nullopt;
}

std::optional<std::string> ReadOutputFormat(const QCommandLineParser& parser,
                                            OutputFormat& format) {
    if (!ParseOutputFormat(parser.value(QStringLiteral("format")).toStdString(), format)) {
        return "--format takes table, json or csv";
    }
    return std::nullopt;
}

std::optional<std::string> ReadMacs(const QCommandLineParser& parser,
                                    std::vector<MacAddress>& macs) {
    for (const QString& text : parser.values(QStringLiteral("mac"))) {
        MacAddress mac{};
        if (auto error = ParseMac(text, mac)) {
            return error;
        }
        if (std::find(macs.begin(), macs.end(), mac) == macs.end()) {
            macs.push_back(mac);
        }
    }
    return std::nullopt;
}

std::optional<std::string> ReadMac(const QCommandLineParser& parser,
                                   std::optional<MacAddress>& mac) {
    if (!parser.isSet(QStringLiteral("mac"))) {
        return std::nullopt;
    }
    MacAddress read{};
    if (auto error = ParseMac(parser.value(QStringLiteral("mac")), read)) {
        return error;
    }
    mac = read;
    return std::nullopt;
}

std::optional<std::string> ReadSinceDay(const QCommandLineParser& parser, std::string& since) {
    if (!parser.isSet(QStringLiteral("since"))) {
        return std::nullopt;
    }
    since = parser.value(QStringLiteral("since")).toStdString();
    if (!IsDateText(since)) {
        return "--since takes a date that exists, as YYYY-MM-DD, not '" + since + "'";
    }
    return std::nullopt;
}

}  // namespace velmora::cli
