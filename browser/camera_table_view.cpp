#include "browser/camera_table_view.h"

#include <QHeaderView>

#include "ui/table_font.h"
#include "ui/whole_text_delegate.h"

namespace velmora {

void SetUpCameraTable(QTableView& table, CameraFilterModel& shown) {
    const CameraTableModel& model = shown.cameras();
    table.setModel(&shown);
    table.setItemDelegate(new WholeTextDelegate(&table));
    ApplyTableFont(table);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setShowGrid(true);
    table.setWordWrap(false);
    table.setSortingEnabled(false);
    table.verticalHeader()->hide();
    table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + 4);

    QHeaderView* header = table.horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setMinimumSectionSize(1);
    const auto columns = VisibleColumns(model.adminMode());
    for (std::size_t section = 0; section < columns.size(); ++section) {
        header->resizeSection(static_cast<int>(section), columns[section].width);
    }
}

}  // namespace velmora
