#include "cli/update_command_options.h"

#include <QFile>

#include "cameras/camera_columns.h"
#include "cli/option_readers.h"
#include "plan/plan_file.h"

namespace velmora::cli {
namespace {

// Labels by MAC column text from a plan file; the message when it cannot be read.
std::optional<std::string> ReadPlanLabels(const QString& path,
                                          std::map<std::string, std::string>& labels) {
    const PlanReadResult read = ReadPlanFile(QFile::encodeName(path).toStdString());
    if (read.failure) {
        return path.toStdString() + ": " + FormatPlanIssue(*read.failure);
    }
    for (const PlanRow& row : read.plan.rows) {
        const auto mac = ParseStrictMac(row.field(PlanField::kMac));
        if (mac && !row.field(PlanField::kLabel).empty()) {
            labels[FormatMacColumn(*mac)] = row.field(PlanField::kLabel);
        }
    }
    return std::nullopt;
}

// The usage error, if any.
std::optional<std::string> ReadRolloutOptions(const QCommandLineParser& parser,
                                              UpdateOptions& read) {
    std::int64_t port = 0;
    std::optional<std::int64_t> parallel;
    std::int64_t canary = 0;
    RolloutSettings& settings = read.rollout;
    auto usageError = ReadInRange(parser, QStringLiteral("progress-port"), 1, 65535, port);
    for (const auto& [name, value] : {std::pair{"connect-timeout-ms", &settings.timeouts.connect},
                                      std::pair{"stall-timeout-ms", &settings.timeouts.stall},
                                      std::pair{"progress-timeout-ms", &settings.timeouts.progress},
                                      std::pair{"back-within-ms", &settings.backWithin}}) {
        if (!usageError) {
            usageError = ReadMilliseconds(parser, QString::fromLatin1(name), *value);
        }
    }
    if (!usageError) {
        usageError = ReadOptionalInRange(parser, QStringLiteral("parallel"), 1, 100'000, parallel);
    }
    if (!usageError) {
        usageError = ReadInRange(parser, QStringLiteral("canary"), 0,
                                 static_cast<std::int64_t>(read.camera.macs.size()), canary);
    }
    settings.parallel = static_cast<int>(parallel.value_or(0));
    settings.canary = static_cast<int>(canary);
    settings.verify = !parser.isSet(QStringLiteral("no-verify"));
    settings.progressPort = static_cast<std::uint16_t>(port);
    settings.answerPort = read.camera.settings.timing.answerPort;
    return usageError;
}

}  // namespace

std::optional<std::string> ReadUpdateOptions(const QCommandLineParser& parser,
                                             UpdateOptions& read) {
    auto usageError = StrayWords(parser, 0);
    if (!usageError) {
        usageError = ReadCameraCommandOptions(parser, read.camera);
    }
    if (!usageError) {
        usageError = ReadRolloutOptions(parser, read);
    }
    read.path = parser.value(QStringLiteral("file"));
    if (!usageError && read.path.isEmpty()) {
        usageError = "update needs --file";
    }
    if (!usageError && parser.isSet(QStringLiteral("plan"))) {
        usageError = ReadPlanLabels(parser.value(QStringLiteral("plan")), read.labels);
    }
    read.stats = parser.isSet(QStringLiteral("stats"));
    return usageError;
}

}  // namespace velmora::cli
