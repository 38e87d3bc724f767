#include "cli/option_table.h"

#include <QString>
#include <QStringList>

namespace velmora::cli {
namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void AddOptionTable(QCommandLineParser& parser, OptionTable table,
                    std::optional<CliCommand> command) {
    for (const OptionEntry& entry : table) {
        if (command && !entry.commands.Has(*command)) {
            continue;
        }
        QStringList names;
        if (!entry.shortName.empty()) {
            names.append(Text(entry.shortName));
        }
        names.append(Text(entry.name));
        parser.addOption(QCommandLineOption(names, Text(entry.help), Text(entry.valueName),
                                            Text(entry.defaultValue)));
    }
}

}  // namespace velmora::cli
