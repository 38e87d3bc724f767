#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace velmora::cli {

// The exit codes every command shares, as its help states them.
inline constexpr int kExitDone = 0;      // every camera done and verified
inline constexpr int kExitNotDone = 1;   // refused by a check, or a camera not verified
inline constexpr int kExitBadUsage = 2;  // bad usage or input, or no sockets; nothing sent
extern const char* const kExitCodesHelp;

// Adds --help and --version, parses, and answers them: help and version to
// stdout (exit 0), an unknown option or a missing value to stderr (exit 2).
// Returns the exit code when the command ends here.
std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    const QString& command, const QString& positionalSyntax = {});

// Words the command does not take are bad usage: the message, or nothing.
std::optional<std::string> StrayWords(const QCommandLineParser& parser, int taken);

// A whole number within [low, high]; otherwise the message naming the option
// and its range.
std::optional<std::string> ReadInRange(const QCommandLineParser& parser, const QString& name,
                                       std::int64_t low, std::int64_t high, std::int64_t& value);

inline constexpr std::int64_t kMaxTimeoutMs = 86'400'000;

}  // namespace velmora::cli
