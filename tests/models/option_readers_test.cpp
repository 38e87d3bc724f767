// The shared readers on a parser that holds a command's option tables: the
// tables' defaults, an option left out, and the message for a bad value.
#include "cli/option_readers.h"

#include <functional>

#include <gtest/gtest.h>

#include "cli/option_tables.h"

namespace velmora::cli {
namespace {

using std::chrono::milliseconds;

// The command's parser after these words (the program's name first).
struct Parsed {
    Parsed(CliCommand command, QStringList words) {
        AddCommandOptions(parser, command);
        words.prepend(QStringLiteral("velmora-cli"));
        ok = parser.parse(words);
    }
    QCommandLineParser parser;
    bool ok = false;
};

using Reader = std::function<std::optional<std::string>(const QCommandLineParser&)>;

Reader Milliseconds(const char* name) {
    return [name](const QCommandLineParser& parser) {
        milliseconds value{};
        return ReadMilliseconds(parser, QString::fromLatin1(name), value);
    };
}

Reader OptionalMilliseconds(const char* name, std::int64_t high) {
    return [name, high](const QCommandLineParser& parser) {
        std::optional<milliseconds> value;
        return ReadOptionalMilliseconds(parser, QString::fromLatin1(name), value, 1, high);
    };
}

TEST(OptionReaders, NameTheOptionAndTheValueTheyRefuse) {
    const struct {
        CliCommand command;
        QStringList words;
        Reader read;
        std::string message;
    } cases[] = {
        {CliCommand::kWatch,
         {QStringLiteral("--for"), QStringLiteral("0")},
         OptionalMilliseconds("for", kMaxTimeoutMs),
         "--for takes a whole number from 1 to 86400000, not '0'"},
        {CliCommand::kSearch,
         {QStringLiteral("--until-quiet"), QStringLiteral("600001")},
         OptionalMilliseconds("until-quiet", 600'000),
         "--until-quiet takes a whole number from 1 to 600000, not '600001'"},
        {CliCommand::kReboot,
         {QStringLiteral("--back-within-ms"), QStringLiteral("1.5")},
         Milliseconds("back-within-ms"),
         "--back-within-ms takes a whole number from 1 to 86400000, not '1.5'"},
        {CliCommand::kJournal,
         {QStringLiteral("--format"), QStringLiteral("yaml")},
         [](const QCommandLineParser& parser) {
             OutputFormat format{};
             return ReadOutputFormat(parser, format);
         },
         "--format takes table, json or csv"},
        {CliCommand::kSetIp,
         {QStringLiteral("--mac"), QStringLiteral("00:1A:2B:C3:D4:FF"), QStringLiteral("--mac"),
          QStringLiteral("00:1A:2B:C3:D4")},
         [](const QCommandLineParser& parser) {
             std::vector<MacAddress> macs;
             return ReadMacs(parser, macs);
         },
         "'00:1A:2B:C3:D4' is not a MAC address"},
        {CliCommand::kReport,
         {QStringLiteral("--since"), QStringLiteral("2023-02-29")},
         [](const QCommandLineParser& parser) {
             std::string since;
             return ReadSinceDay(parser, since);
         },
         "--since takes a date that exists, as YYYY-MM-DD, not '2023-02-29'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        const Parsed parsed(c.command, c.words);
        ASSERT_TRUE(parsed.ok) << parsed.parser.errorText().toStdString();
        EXPECT_EQ(c.read(parsed.parser), c.message);
    }
}

TEST(OptionReaders, TakeEachCommandsOwnDefault) {
    // The same option, a default per command.
    for (const auto& [command, expected] :
         {std::pair{CliCommand::kReboot, 180'000}, std::pair{CliCommand::kUpdate, 600'000}}) {
        const Parsed parsed(command, {});
        milliseconds backWithin{};
        EXPECT_EQ(ReadMilliseconds(parsed.parser, QStringLiteral("back-within-ms"), backWithin),
                  std::nullopt);
        EXPECT_EQ(backWithin, milliseconds(expected));
    }
    // An option without a default stays unset when left out.
    const Parsed watch(CliCommand::kWatch, {});
    std::optional<milliseconds> runFor;
    EXPECT_EQ(ReadOptionalMilliseconds(watch.parser, QStringLiteral("for"), runFor), std::nullopt);
    EXPECT_FALSE(runFor.has_value());
    const Parsed update(CliCommand::kUpdate, {});
    std::optional<std::int64_t> parallel;
    EXPECT_EQ(ReadOptionalInRange(update.parser, QStringLiteral("parallel"), 1, 100'000, parallel),
              std::nullopt);
    EXPECT_FALSE(parallel.has_value());
}

TEST(OptionReaders, TakeEveryMacOnceOrTheLastOne) {
    const MacAddress a{0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xFF};
    const MacAddress b{0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0x01};
    const QStringList words = {QStringLiteral("--mac"), QStringLiteral("00:1A:2B:C3:D4:FF"),
                               QStringLiteral("--mac"), QStringLiteral("00-1a-2b-c3-d4-01"),
                               QStringLiteral("--mac"), QStringLiteral("00:1a:2b:c3:d4:ff")};
    const Parsed named(CliCommand::kReboot, words);
    std::vector<MacAddress> macs;
    EXPECT_EQ(ReadMacs(named.parser, macs), std::nullopt);
    EXPECT_EQ(macs, (std::vector<MacAddress>{a, b}));

    const Parsed journal(CliCommand::kJournal, words);
    std::optional<MacAddress> mac;
    EXPECT_EQ(ReadMac(journal.parser, mac), std::nullopt);
    EXPECT_EQ(mac, a);
}

}  // namespace
}  // namespace velmora::cli
