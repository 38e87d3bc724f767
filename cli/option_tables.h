#pragma once

#include <array>
#include <string_view>
#include <vector>

#include <QCommandLineParser>

#include "cli/option_table.h"

namespace velmora::cli {

inline constexpr std::array<CliCommand, kCliCommandCount> kEveryCliCommand = {
    CliCommand::kSearch,       CliCommand::kUpdate,     CliCommand::kSetIp,
    CliCommand::kDhcp,         CliCommand::kAutoIp,     CliCommand::kReboot,
    CliCommand::kFactoryReset, CliCommand::kPlanExport, CliCommand::kPlanCheck,
    CliCommand::kPlanApply,    CliCommand::kJournal,    CliCommand::kReport,
    CliCommand::kWatch,
};

// What follows velmora-cli to run the command: "set-ip", "plan export".
std::string_view CommandWords(CliCommand command);

// The options of every command that searches first.
OptionTable SearchOptionTable();
// --help and --version, which every command takes after its own.
OptionTable EveryCommandOptionTable();

// The command's own tables, in the order --help lists them (the every-command
// table not among them: the parse adds it).
std::vector<OptionTable> OptionTablesOf(CliCommand command);
void AddCommandOptions(QCommandLineParser& parser, CliCommand command);

}  // namespace velmora::cli
