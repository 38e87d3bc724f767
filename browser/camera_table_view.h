#pragma once

#include <QTableView>

#include "browser/camera_table_model.h"

namespace velmora {

// The camera table as a list in report view: the model's columns at their
// widths, whole rows selected, several at once, grid lines, titles that sort
// when clicked (the window decides what a click does) and no editing.
void SetUpCameraTable(QTableView& table, CameraTableModel& model);

}  // namespace velmora
