#pragma once

#include <cstddef>

#include "cameras/camera_columns.h"

// The sort keys' widths, which MakeSortKey (sorting.h) fills.
namespace velmora {

// How many leading key bytes a column can set; the rest stay zero.
std::size_t KeyWidth(CameraColumn column);

}  // namespace velmora
