#pragma once

#include <string>
#include <string_view>

#include "cameras/camera_columns.h"

namespace velmora {

// The table's last sort, driven by clicks on the column titles: a first click
// on a column sorts ascending, each further click on it flips the direction.
// The titles of FW Ver. to Run Time carry "+ " or "- " on the sorted column.
class SortState final {
  public:
    // A click on the column at `section`; false, with nothing changed, for
    // UPDATE, which never sorts.
    bool Click(int section, CameraColumn column);

    int column() const { return m_column; }
    bool ascending() const { return m_ascending; }

    // Whether a column's title can carry a mark at all.
    static bool CarriesMark(CameraColumn column);
    // The title as the header shows it.
    std::string Title(int section, CameraColumn column, std::string_view title) const;

  private:
    int m_column = 0;
    bool m_ascending = false;
};

}  // namespace velmora
