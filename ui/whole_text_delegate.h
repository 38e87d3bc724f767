#pragma once

#include <QStyledItemDelegate>

namespace velmora {

// Cells of a full-row table: no focus frame around the one current cell (the
// whole row shows the selection), and a text cut short by a narrow column
// shows whole as the cell's tooltip. A tooltip the model gives comes first.
class WholeTextDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    // True when the cell's text is wider than the room the style leaves it.
    bool TextIsCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace velmora
