// The window program's manual page and its --help name the same options, so
// neither can gain or lose one alone.
#include <set>
#include <string>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "e2e_fixture.h"

namespace velmora::e2e {
namespace {

using OptionNames = std::set<std::string>;

// Every "-x" or "--name" in a text, after roff's "\-" is read as "-".
void AddOptionNames(QString text, OptionNames& names) {
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[A-Za-z?][\\w-]*)"));
    for (const auto& match : option.globalMatch(text)) {
        names.insert(match.captured(1).toStdString());
    }
}

// The names in the first column of the help's "Options:" block.
OptionNames HelpOptions(const QString& help) {
    OptionNames names;
    bool inOptions = false;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("Options:")) {
            inOptions = true;
        } else if (inOptions && line.trimmed().isEmpty()) {
            break;
        } else if (inOptions) {
            // The first column ends at the first run of two blanks.
            AddOptionNames(line.trimmed().section(QStringLiteral("  "), 0, 0), names);
        }
    }
    return names;
}

// The names on the tag lines (the one after each .TP) of the OPTIONS section.
OptionNames ManPageOptions(const QString& page) {
    OptionNames names;
    bool inOptions = false;
    bool tagLine = false;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH"))) {
            inOptions = line.trimmed() == QLatin1String(".SH OPTIONS");
        } else if (inOptions && line.startsWith(QLatin1String(".TP"))) {
            tagLine = true;
            continue;
        } else if (tagLine) {
            AddOptionNames(line, names);
        }
        tagLine = false;
    }
    return names;
}

class WindowManPageTest : public E2eTest {};

TEST_F(WindowManPageTest, NamesTheOptionsOfHelp) {
    QProcess process;
    process.start(ProgramPath("velmora"), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const OptionNames help = HelpOptions(QString::fromUtf8(process.readAllStandardOutput()));
    ASSERT_TRUE(help.count("--admin")) << "the help's options were not found";

    QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/packaging/man/velmora.1"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const OptionNames manual = ManPageOptions(QString::fromUtf8(file.readAll()));

    for (const std::string& name : help) {
        EXPECT_TRUE(manual.count(name)) << name << " is in --help, not in velmora.1";
    }
    for (const std::string& name : manual) {
        EXPECT_TRUE(help.count(name)) << name << " is in velmora.1, not in --help";
    }
}

}  // namespace
}  // namespace velmora::e2e
