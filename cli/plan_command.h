#pragma once

#include <QStringList>

namespace velmora::cli {

// `velmora-cli plan export|check|apply`.
int RunPlanCommand(const QStringList& arguments);

}  // namespace velmora::cli
