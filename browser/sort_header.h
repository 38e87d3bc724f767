#pragma once

#include "browser/camera_table_model.h"
#include "cameras/sort_state.h"

namespace velmora {

// A click on the title of `section`: the state takes the click, the titles of
// FW Ver. to Run Time take their marks, and the rows are sorted. A click on
// UPDATE changes nothing.
void SortByColumnClick(CameraTableModel& model, SortState& state, int section);

}  // namespace velmora
