#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "browser/camera_columns.h"
#include "browser/camera_list.h"
#include "browser/row_mark.h"
#include "protocol/search_packet.h"

namespace velmora {

// The camera table: one row per camera, by value. Intake and column texts come
// from the core; this class only tells views what changed.
class CameraTableModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    using AckSender = std::function<void(const SearchPacket&)>;

    CameraTableModel(bool adminMode, AckSender sendAck, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Intake of one answer, or of a batch in arrival order; views hear of the
    // new rows once per batch.
    void OnPacketReceived(const SearchPacket& packet);
    void OnPacketsReceived(std::vector<SearchPacket> packets);

    // The subnets of this PC's interfaces; rows outside all of them get the
    // other-subnet tint. An empty list clears it.
    void setLocalSubnets(std::vector<Ipv4Subnet> subnets);

    void RemoveAllRows();
    void RemoveRows(std::vector<std::size_t> rows);
    // Sorts the rows by the column's sort key; views keep their selection and
    // current row on the same cameras.
    void sort(int section, Qt::SortOrder order = Qt::AscendingOrder) override;

    bool adminMode() const { return m_adminMode; }
    CameraColumn columnAt(int section) const;
    const CameraList& cameras() const { return m_cameras; }
    SearchPacket& record(std::size_t row) { return m_cameras.record(row); }
    // The UPDATE cell's text and, for a Fail, why: shown as the cell's tooltip.
    void setUpdateText(std::size_t row, const std::string& text, const QString& reason = {});
    void setHeaderTitle(int section, const QString& title);

    // Each camera's outcome of the last command, by MacKey: it tints the row
    // and leads its tooltip. Replaces every mark; an empty map clears them.
    // A mark stays with its camera when rows move, go, or come back in a new
    // search; the caller clears the marks at the next command.
    void setRowMarks(std::unordered_map<std::uint64_t, RowMark> marks);
    // The mark of a row, or null.
    const RowMark* rowMark(std::size_t row) const;

  private:
    void ApplyOrder(const std::vector<std::size_t>& order);
    // Tells views that these rows' tint and tooltip changed.
    void EmitTintChanged(std::vector<std::size_t> rows);
    QString FlagsToolTip(std::size_t row) const;
    QString ToolTip(const QModelIndex& index) const;

    bool m_adminMode;
    AckSender m_sendAck;
    CameraList m_cameras;
    QStringList m_titles;
    // By camera, so that the reason stays with its camera when rows move.
    std::unordered_map<std::uint64_t, QString> m_updateReasons;
    std::unordered_map<std::uint64_t, RowMark> m_marks;  // by MacKey, listed or not
};

}  // namespace velmora
