#pragma once

#include <ostream>
#include <string_view>

#include "browser/camera_list.h"

namespace velmora::cli {

enum class OutputFormat { kTable, kJson, kCsv };

bool ParseOutputFormat(std::string_view text, OutputFormat& format);
// The rows as the window shows them: the same column texts, in list order.
void WriteCameras(std::ostream& out, const CameraList& cameras, bool adminMode,
                  OutputFormat format);

}  // namespace velmora::cli
