#pragma once

#include <map>
#include <optional>
#include <string>

#include <QCommandLineParser>
#include <QString>

#include "cli/camera_command.h"
#include "operations/firmware_rollout.h"

namespace velmora::cli {

// What `update` read from its command line.
struct UpdateOptions {
    CameraCommandOptions camera;
    RolloutSettings rollout;
    QString path;
    std::map<std::string, std::string> labels;  // by MAC column text, from --plan
    bool stats = false;
};

// Reads them; the usage error, if any.
std::optional<std::string> ReadUpdateOptions(const QCommandLineParser& parser, UpdateOptions& read);

}  // namespace velmora::cli
