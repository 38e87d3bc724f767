#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include <QCommandLineParser>

namespace velmora::cli {

// velmora-cli's commands, each subcommand of plan on its own: an option says
// which of them take it.
enum class CliCommand : std::uint8_t {
    kSearch,
    kUpdate,
    kSetIp,
    kDhcp,
    kAutoIp,
    kReboot,
    kFactoryReset,
    kPlanExport,
    kPlanCheck,
    kPlanApply,
    kJournal,
    kReport,
    kWatch,
};
inline constexpr int kCliCommandCount = static_cast<int>(CliCommand::kWatch) + 1;

class CommandSet {
  public:
    constexpr CommandSet(std::initializer_list<CliCommand> commands) {
        for (const CliCommand command : commands) {
            m_bits |= Bit(command);
        }
    }
    static constexpr CommandSet Every() {
        CommandSet every{};
        every.m_bits = (std::uint32_t{1} << kCliCommandCount) - 1;
        return every;
    }
    constexpr bool Has(CliCommand command) const { return (m_bits & Bit(command)) != 0; }

  private:
    static constexpr std::uint32_t Bit(CliCommand command) {
        return std::uint32_t{1} << static_cast<unsigned>(command);
    }
    std::uint32_t m_bits = 0;
};

// One option as --help lists it. Without a value name it is a switch.
struct OptionEntry {
    std::string_view name = {};  // the long name, without "--"
    std::string_view valueName = {};
    std::string_view help = {};
    std::string_view defaultValue = {};
    CommandSet commands = CommandSet::Every();
    std::string_view shortName = {};  // a one-letter alias, without "-"
};

using OptionTable = std::span<const OptionEntry>;

// Adds the entries of `table` that `command` takes (every entry when no command
// is named), in the table's order: --help lists them in that order.
void AddOptionTable(QCommandLineParser& parser, OptionTable table,
                    std::optional<CliCommand> command = std::nullopt);

}  // namespace velmora::cli
