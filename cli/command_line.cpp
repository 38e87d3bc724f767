#include "cli/command_line.h"

#include <iostream>

#include <QCoreApplication>

#include "cli/option_tables.h"

namespace velmora::cli {

const char* const kExitCodesHelp =
    "Exit status:\n"
    "  0  every camera done and verified\n"
    "  1  a check refused the command (nothing sent), or a camera is not verified,\n"
    "     failed or not back\n"
    "  2  bad usage or input, or the sockets could not start (nothing sent)\n";

namespace {

QString UsageLine(const QString& command, const QString& positionalSyntax) {
    QString line = QStringLiteral("usage: velmora-cli ") + command + QStringLiteral(" [options]");
    if (!positionalSyntax.isEmpty()) {
        line += QLatin1Char(' ') + positionalSyntax;
    }
    return line;
}

}  // namespace

std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    const QString& command, const QString& positionalSyntax) {
    AddOptionTable(parser, EveryCommandOptionTable());
    const QString usage = UsageLine(command, positionalSyntax);
    if (!parser.parse(arguments)) {
        std::cerr << "velmora-cli " << command.toStdString() << ": "
                  << parser.errorText().toStdString() << '\n'
                  << usage.toStdString() << "\n(--help for the options)\n";
        return kExitBadUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // Qt's own first line names no command; ours does.
        QString text = parser.helpText();
        text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
        std::cout << usage.toStdString() << '\n' << text.toStdString() << '\n' << kExitCodesHelp;
        return kExitDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::cout << "velmora-cli " << QCoreApplication::applicationVersion().toStdString() << '\n';
        return kExitDone;
    }
    return std::nullopt;
}

std::optional<std::string> StrayWords(const QCommandLineParser& parser, int taken) {
    const QStringList words = parser.positionalArguments();
    if (words.size() <= taken) {
        return std::nullopt;
    }
    return "unexpected '" + words[taken].toStdString() + "'";
}

std::optional<std::string> ReadInRange(const QCommandLineParser& parser, const QString& name,
                                       std::int64_t low, std::int64_t high, std::int64_t& value) {
    const QString text = parser.value(name);
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok || number < low || number > high) {
        return "--" + name.toStdString() + " takes a whole number from " + std::to_string(low) +
               " to " + std::to_string(high) + ", not '" + text.toStdString() + "'";
    }
    value = number;
    return std::nullopt;
}

}  // namespace velmora::cli
