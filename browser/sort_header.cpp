#include "browser/sort_header.h"

namespace velmora {

void SortByColumnClick(CameraTableModel& model, SortState& state, int section) {
    if (section < 0 || section >= model.columnCount() ||
        !state.Click(section, model.columnAt(section))) {
        return;
    }
    const auto columns = VisibleColumns(model.adminMode());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (SortState::CarriesMark(columns[i].column)) {
            const int at = static_cast<int>(i);
            model.setHeaderTitle(
                at, QString::fromStdString(state.Title(at, columns[i].column, columns[i].title)));
        }
    }
    model.sort(section, state.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

}  // namespace velmora
