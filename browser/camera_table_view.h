#pragma once

#include <QTableView>

#include "browser/camera_filter_model.h"

namespace velmora {

// The camera table as a list in report view: the model's columns at their
// widths, whole rows selected, several at once, grid lines, titles that sort
// when clicked (the window decides what a click does) and no editing. It shows
// the cameras the find lets through, in the narrow table font, and a cut text
// whole as its tooltip.
void SetUpCameraTable(QTableView& table, CameraFilterModel& shown);

}  // namespace velmora
