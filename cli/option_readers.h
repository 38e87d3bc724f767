#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QCommandLineParser>
#include <QString>

#include "cli/camera_output.h"
#include "cli/command_line.h"
#include "protocol/search_packet.h"

namespace velmora::cli {

// Each reader takes an option several commands read alike and returns the
// message for a bad value; a reader of an option without a default leaves the
// value unset when the option is not given.

// A time within [low, high] milliseconds.
std::optional<std::string> ReadMilliseconds(const QCommandLineParser& parser, const QString& name,
                                            std::chrono::milliseconds& value, std::int64_t low = 1,
                                            std::int64_t high = kMaxTimeoutMs);
std::optional<std::string> ReadOptionalMilliseconds(const QCommandLineParser& parser,
                                                    const QString& name,
                                                    std::optional<std::chrono::milliseconds>& value,
                                                    std::int64_t low = 1,
                                                    std::int64_t high = kMaxTimeoutMs);
std::optional<std::string> ReadOptionalInRange(const QCommandLineParser& parser,
                                               const QString& name, std::int64_t low,
                                               std::int64_t high,
                                               std::optional<std::int64_t>& value);

// --format as table, json or csv.
std::optional<std::string> ReadOutputFormat(const QCommandLineParser& parser, OutputFormat& format);

// Every --mac, each once, in the order given.
std::optional<std::string> ReadMacs(const QCommandLineParser& parser,
                                    std::vector<MacAddress>& macs);
// The last --mac.
std::optional<std::string> ReadMac(const QCommandLineParser& parser,
                                   std::optional<MacAddress>& mac);

// --since as a UTC day that exists, YYYY-MM-DD.
std::optional<std::string> ReadSinceDay(const QCommandLineParser& parser, std::string& since);

}  // namespace velmora::cli
