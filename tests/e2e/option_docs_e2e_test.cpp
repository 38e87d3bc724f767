// The man pages and the bash completion name the options each program's --help
// lists, no more and no fewer: the programs are the one source (velmora-cli's
// option tables), the rest is checked against them.
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <QFile>
#include <QRegularExpression>

#include "cli/option_tables.h"
#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

using OptionSet = std::set<QString>;

QString SourcePath(const char* relative) {
    return QStringLiteral(VELMORA_SOURCE_DIR "/") + QString::fromLatin1(relative);
}

OptionSet Matches(const QString& text, const QRegularExpression& pattern) {
    OptionSet found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        found.insert(it.next().captured(1));
    }
    return found;
}

// velmora-cli's --help: the long options of its option column.
OptionSet CliHelpOptions(const QByteArray& help) {
    static const QRegularExpression option(QStringLiteral("^  (?:-[a-z], )?(--[a-z0-9][a-z0-9-]*)"),
                                           QRegularExpression::MultilineOption);
    return Matches(QString::fromUtf8(help), option);
}

// Every long option a text names.
OptionSet LongOptions(const QString& text) {
    static const QRegularExpression option(QStringLiteral("(--[a-z0-9][a-z0-9-]*)"));
    return Matches(text, option);
}

// A man page's source as plain text: roff's minus signs as hyphens, no font
// changes, no quotes.
QString ManText(const char* relative) {
    QFile file(SourcePath(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << relative;
        return {};
    }
    static const QRegularExpression font(QStringLiteral(R"(\\f[BIRP])"));
    return QString::fromUtf8(file.readAll())
        .replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .remove(font)
        .remove(QLatin1Char('"'));
}

// The long options of each subsection of a man page's OPTIONS, by title.
std::map<QString, OptionSet> OptionSubsections(const QString& man) {
    std::map<QString, OptionSet> sections;
    bool inOptions = false;
    QString title;
    for (const QString& line : man.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral(".SH "))) {
            inOptions = line == QStringLiteral(".SH OPTIONS");
            title.clear();
        } else if (inOptions && line.startsWith(QStringLiteral(".SS "))) {
            title = line.mid(4).trimmed();
            sections[title];
        } else if (!title.isEmpty()) {
            const OptionSet options = LongOptions(line);
            sections[title].insert(options.begin(), options.end());
        }
    }
    return sections;
}

// The text of one section (.SH) of a man page.
QString SectionText(const QString& man, const QString& name) {
    const qsizetype start = man.indexOf(QStringLiteral(".SH ") + name + QLatin1Char('\n'));
    if (start < 0) {
        return {};
    }
    const qsizetype end = man.indexOf(QStringLiteral("\n.SH "), start);
    return man.mid(start, end < 0 ? -1 : end - start);
}

ProgramResult Help(const QString& program, const QStringList& words) {
    return RunProgram(ProgramPath(program.toLatin1().constData()),
                      words + QStringList{QStringLiteral("--help")});
}

// What the completion offers after these words, for the word `current`.
OptionSet Completion(const QStringList& words, const QString& current) {
    const QString script = QStringLiteral(
        "source \"$1\"; shift; COMP_WORDS=(velmora-cli \"$@\"); "
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _velmora_cli; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"");
    const ProgramResult run = RunProgram(
        QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"),
                                            SourcePath("packaging/bash-completion/"
                                                       "velmora-cli")} +
                                    words + QStringList{current});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    OptionSet offered;
    for (const QByteArray& word : run.out.split('\n')) {
        if (!word.isEmpty()) {
            offered.insert(QString::fromUtf8(word));
        }
    }
    return offered;
}

std::string Listed(const OptionSet& options) {
    std::string text;
    for (const QString& option : options) {
        text += (text.empty() ? "" : " ") + option.toStdString();
    }
    return text.empty() ? "(none)" : text;
}

// A failure names what is missing on each side.
void ExpectSame(const OptionSet& documented, const OptionSet& help, const char* where) {
    OptionSet onlyDocumented;
    OptionSet onlyInHelp;
    std::set_difference(documented.begin(), documented.end(), help.begin(), help.end(),
                        std::inserter(onlyDocumented, onlyDocumented.end()));
    std::set_difference(help.begin(), help.end(), documented.begin(), documented.end(),
                        std::inserter(onlyInHelp, onlyInHelp.end()));
    EXPECT_TRUE(onlyDocumented.empty() && onlyInHelp.empty())
        << where << ": not in --help: " << Listed(onlyDocumented)
        << "; in --help only: " << Listed(onlyInHelp);
}

using cli::CliCommand;
using cli::kEveryCliCommand;

OptionSet Names(cli::OptionTable table, std::optional<CliCommand> command = std::nullopt) {
    OptionSet names;
    for (const cli::OptionEntry& entry : table) {
        if (!command || entry.commands.Has(*command)) {
            names.insert(
                QStringLiteral("--") +
                QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
        }
    }
    return names;
}

// What the command's tables give it, --help and --version included.
OptionSet TableOptions(CliCommand command) {
    OptionSet names = Names(cli::EveryCommandOptionTable());
    for (const cli::OptionTable table : cli::OptionTablesOf(command)) {
        const OptionSet own = Names(table, command);
        names.insert(own.begin(), own.end());
    }
    return names;
}

// Takes the man page's "Search options".
bool Searches(CliCommand command) {
    const auto tables = cli::OptionTablesOf(command);
    return std::any_of(tables.begin(), tables.end(), [](cli::OptionTable table) {
        return table.data() == cli::SearchOptionTable().data();
    });
}

QString CommandName(CliCommand command) {
    const std::string_view words = cli::CommandWords(command);
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

QStringList Words(CliCommand command) {
    return CommandName(command).split(QLatin1Char(' '));
}

const QString kEveryCommand = QStringLiteral("Every command");
const QString kSearchOptions = QStringLiteral("Search options");

// A subsection titled "dhcp, auto-ip" is the one of both commands.
bool NamesCommand(const QString& title, const QString& command) {
    return title.split(QStringLiteral(", ")).contains(command);
}

class OptionDocs : public E2eTest {};

TEST_F(OptionDocs, CliHelpListsWhatTheTablesGiveEachCommand) {
    for (const CliCommand command : kEveryCliCommand) {
        SCOPED_TRACE(CommandName(command).toStdString());
        const ProgramResult help = Help(QStringLiteral("velmora-cli"), Words(command));
        ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
        ExpectSame(TableOptions(command), CliHelpOptions(help.out), "tables");
    }
}

// The help of every command as it was written before its options came from
// tables; a change to an option's text shows here, to be kept on purpose.
TEST_F(OptionDocs, CliHelpIsTheKeptText) {
    std::vector<QStringList> commands = {{QStringLiteral("plan")}};
    for (const CliCommand command : kEveryCliCommand) {
        commands.push_back(Words(command));
    }
    for (const QStringList& words : commands) {
        const QString name = words.join(QLatin1Char('_'));
        SCOPED_TRACE(name.toStdString());
        QFile kept(SourcePath("tests/e2e/help/") + name + QStringLiteral(".txt"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << kept.fileName().toStdString();
        const ProgramResult help = Help(QStringLiteral("velmora-cli"), words);
        ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_EQ(help.out.toStdString(), kept.readAll().toStdString());
    }
}

TEST_F(OptionDocs, CliCompletionOffersEachCommandsOptions) {
    for (const CliCommand command : kEveryCliCommand) {
        SCOPED_TRACE(CommandName(command).toStdString());
        ExpectSame(Completion(Words(command), QStringLiteral("--")), TableOptions(command),
                   "completion");
    }
}

TEST_F(OptionDocs, CliCompletionOffersTheCommandsOfTheUsage) {
    const ProgramResult usage =
        RunProgram(ProgramPath("velmora-cli"), QStringList{QStringLiteral("--help")});
    ASSERT_EQ(usage.exitCode, 0) << usage.err.toStdString();
    static const QRegularExpression commandLine(QStringLiteral("^  ([a-z][a-z-]*)"),
                                                QRegularExpression::MultilineOption);
    const OptionSet commands = Matches(QString::fromUtf8(usage.out), commandLine);
    ASSERT_TRUE(commands.contains(QStringLiteral("journal"))) << usage.out.toStdString();
    OptionSet offered;
    for (const QString& word : Completion({}, {})) {
        if (!word.startsWith(QLatin1Char('-'))) {
            offered.insert(word);
        }
    }
    EXPECT_EQ(offered, commands);
}

TEST_F(OptionDocs, CliManPageListsEachCommandsOptions) {
    const QString man = ManText("packaging/man/velmora-cli.1");
    const auto sections = OptionSubsections(man);
    ASSERT_TRUE(sections.contains(kEveryCommand) && sections.contains(kSearchOptions))
        << "OPTIONS has a subsection for every command and one for the search options";
    OptionSet takenByEvery = TableOptions(kEveryCliCommand.front());
    for (const CliCommand command : kEveryCliCommand) {
        const OptionSet options = TableOptions(command);
        std::erase_if(takenByEvery,
                      [&options](const QString& option) { return !options.contains(option); });
    }
    ExpectSame(sections.at(kEveryCommand), takenByEvery, "man velmora-cli, every command");
    ExpectSame(sections.at(kSearchOptions), Names(cli::SearchOptionTable()),
               "man velmora-cli, search options");
    std::set<QString> titlesUsed = {kEveryCommand, kSearchOptions};
    OptionSet everyOption;
    for (const CliCommand command : kEveryCliCommand) {
        const QString name = CommandName(command);
        SCOPED_TRACE(name.toStdString());
        const OptionSet options = TableOptions(command);
        everyOption.insert(options.begin(), options.end());

        OptionSet documented = sections.at(kEveryCommand);
        if (Searches(command)) {
            documented.insert(sections.at(kSearchOptions).begin(),
                              sections.at(kSearchOptions).end());
        }
        for (const auto& [title, listed] : sections) {
            if (NamesCommand(title, name)) {
                documented.insert(listed.begin(), listed.end());
                titlesUsed.insert(title);
            }
        }
        ExpectSame(documented, options, "man velmora-cli");
    }
    for (const auto& [title, listed] : sections) {
        EXPECT_TRUE(titlesUsed.contains(title))
            << "a subsection of no command: " << title.toStdString();
    }
    // The prose names only options that exist.
    for (const QString& option : LongOptions(man)) {
        EXPECT_TRUE(everyOption.contains(option)) << "no command takes " << option.toStdString();
    }
}

TEST_F(OptionDocs, CamsimManPageListsItsOptions) {
    const ProgramResult help = Help(QStringLiteral("velmora-camsim"), {});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    const OptionSet options = LongOptions(QString::fromUtf8(help.out));
    ASSERT_TRUE(options.contains(QStringLiteral("--count"))) << help.out.toStdString();
    // Its examples show velmora-cli's options too.
    const QString man = ManText("packaging/man/velmora-camsim.1");
    ExpectSame(LongOptions(SectionText(man, QStringLiteral("OPTIONS"))), options,
               "man velmora-camsim");
}

TEST_F(OptionDocs, CamsimManPageNamesEveryUploadFault) {
    // camsim names the faults it knows when it refuses one.
    const ProgramResult refused =
        RunProgram(ProgramPath("velmora-camsim"),
                   {QStringLiteral("--count"), QStringLiteral("1"),
                    QStringLiteral("--upload-fault"), QStringLiteral("no-such-fault")});
    ASSERT_EQ(refused.exitCode, 2);
    static const QRegularExpression takes(QStringLiteral("--upload-fault takes ([a-z0-9, -]+)"));
    const QString named = takes.match(QString::fromUtf8(refused.err)).captured(1);
    static const QRegularExpression separator(QStringLiteral(", | or "));
    const QStringList faults = named.split(separator);
    ASSERT_GE(faults.size(), 2) << refused.err.toStdString();

    const QString options =
        SectionText(ManText("packaging/man/velmora-camsim.1"), QStringLiteral("OPTIONS"));
    const QString upload = options.mid(options.indexOf(QStringLiteral("--upload-fault")));
    for (const QString& fault : faults) {
        EXPECT_TRUE(upload.contains(fault)) << fault.toStdString();
    }
}

}  // namespace
}  // namespace velmora::e2e
