#include "browser/camera_table_model.h"

#include <algorithm>

#include "browser/row_tint.h"
#include "cameras/sorting.h"
#include "protocol/qt_text.h"
#include "ui/item_roles.h"

namespace velmora {

CameraTableModel::CameraTableModel(bool adminMode, AckSender sendAck, QObject* parent)
    : QAbstractTableModel(parent), m_adminMode(adminMode), m_intake(std::move(sendAck)) {
    for (const ColumnSpec& entry : VisibleColumns(m_adminMode)) {
        m_titles.append(QStringFromLatin1(entry.title));
    }
}

int CameraTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_cameras.size());
}

int CameraTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
}

CameraColumn CameraTableModel::columnAt(int section) const {
    return VisibleColumns(m_adminMode)[static_cast<std::size_t>(section)].column;
}

QVariant CameraTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignCenter);
    }
    const auto rowIndex = static_cast<std::size_t>(index.row());
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
        const RowRoles* tint = TintOf(rowMark(rowIndex), flags(rowIndex));
        if (tint == nullptr) {
            return {};
        }
        return role == Qt::BackgroundRole ? tint->background : tint->text;
    }
    if (role == Qt::ToolTipRole) {
        return ToolTip(index);
    }
    if (role == kBoldTextRole) {
        return columnAt(index.column()) == CameraColumn::kMac &&
               m_newMacs.contains(MacKey(m_cameras.row(rowIndex).record.macAddress()));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const CameraColumn column = columnAt(index.column());
    if (column == CameraColumn::kUpdate) {
        return QStringFromLatin1(UpdateCellText(rowIndex));
    }
    return QStringFromLatin1(m_cameras.row(rowIndex).text(column));
}

std::string CameraTableModel::UpdateCellText(std::size_t row) const {
    // The outcome's words stand beside its tint until the next command.
    if (const RowMark* mark = rowMark(row); mark != nullptr && !mark->cell.empty()) {
        return mark->cell;
    }
    return m_cameras.row(row).text(CameraColumn::kUpdate);
}

QVariant CameraTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return m_titles[section];
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignCenter);
    }
    return {};
}

void CameraTableModel::OnPacketReceived(const SearchPacket& packet, CardIndex card) {
    OnPacketsReceived({packet}, {card});
}

void CameraTableModel::OnPacketsReceived(std::vector<SearchPacket> packets,
                                         std::vector<CardIndex> cards) {
    OnAnswersReceived({std::move(packets), std::move(cards), {}});
}

void CameraTableModel::OnAnswersReceived(ReceivedAnswers answers, std::uint64_t round,
                                         std::chrono::milliseconds at) {
    TakeAnswers(std::move(answers), round, at);
}

std::size_t CameraTableModel::TakeAnswers(ReceivedAnswers answers, std::uint64_t round,
                                          std::chrono::milliseconds at) {
    std::vector<std::size_t> flagsChanged;
    m_intake.Stage(std::move(answers), round, at, flagsChanged);
    const auto staged = static_cast<int>(m_cameras.stagedCount());
    if (staged > 0) {
        const int first = rowCount();
        beginInsertRows({}, first, first + staged - 1);
        m_cameras.CommitStaged(&flagsChanged);
        endInsertRows();
    }
    EmitTintChanged(std::move(flagsChanged));
    return static_cast<std::size_t>(staged);
}

bool CameraTableModel::TakeOnvif(const OnvifSighting& sighting) {
    std::vector<std::size_t> flagsChanged;
    m_intake.StageOnvif(sighting, flagsChanged);
    const auto staged = static_cast<int>(m_cameras.stagedCount());
    if (staged > 0) {
        const int first = rowCount();
        beginInsertRows({}, first, first + staged - 1);
        m_cameras.CommitStaged(&flagsChanged);
        endInsertRows();
    }
    EmitTintChanged(std::move(flagsChanged));
    return staged > 0;
}

void CameraTableModel::setLocalSubnets(std::vector<Ipv4Subnet> subnets) {
    std::vector<std::size_t> flagsChanged;
    m_directory.SetLocalSubnets(subnets);
    m_cameras.SetLocalSubnets(std::move(subnets), &flagsChanged);
    EmitTintChanged(std::move(flagsChanged));
}

void CameraTableModel::setLocalCards(LocalCards cards) {
    std::vector<std::size_t> flagsChanged;
    m_directory.SetLocalCards(cards);
    m_cameras.SetLocalCards(std::move(cards), &flagsChanged);
    EmitTintChanged(std::move(flagsChanged));
}

CardIndex CameraTableModel::CardOf(const MacAddress& mac) const {
    return m_intake.CardOf(mac);
}

RowFlags CameraTableModel::flags(std::size_t row) const {
    return m_intake.flags(row);
}

void CameraTableModel::RemoveAllRows() {
    m_directory.Clear();
    if (m_cameras.empty()) {
        return;
    }
    beginResetModel();
    m_cameras.Clear();
    m_updateReasons.clear();  // a camera listed again starts with a fresh UPDATE cell
    endResetModel();
}

void CameraTableModel::RemoveRows(std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Bottom-up by contiguous runs, so views keep the selection of other rows.
    std::vector<MacAddress> lostPartner;  // by MAC: later runs move the rows
    while (!rows.empty()) {
        std::size_t first = rows.size() - 1;
        while (first > 0 && rows[first - 1] + 1 == rows[first]) {
            --first;
        }
        const std::vector<std::size_t> run(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                           rows.end());
        for (const std::size_t row : run) {
            m_updateReasons.erase(MacKey(m_cameras.row(row).record.macAddress()));
        }
        beginRemoveRows({}, static_cast<int>(run.front()), static_cast<int>(run.back()));
        for (const std::size_t row : m_cameras.RemoveRows(run)) {
            lostPartner.push_back(m_cameras.row(row).record.macAddress());
        }
        endRemoveRows();
        rows.resize(first);
    }
    std::vector<std::size_t> flagsChanged;
    for (const MacAddress& mac : lostPartner) {
        if (const std::size_t row = m_cameras.FindByMac(mac); row != CameraList::npos) {
            flagsChanged.push_back(row);
        }
    }
    EmitTintChanged(std::move(flagsChanged));
}

void CameraTableModel::sort(int section, Qt::SortOrder order) {
    if (section < 0 || section >= columnCount()) {
        return;
    }
    ApplyOrder(SortOrder(m_cameras, columnAt(section), order == Qt::AscendingOrder));
}

void CameraTableModel::ApplyOrder(const std::vector<std::size_t>& order) {
    std::vector<int> newRowOf(order.size());
    bool unchanged = true;
    for (std::size_t place = 0; place < order.size(); ++place) {
        newRowOf[order[place]] = static_cast<int>(place);
        unchanged = unchanged && order[place] == place;
    }
    if (unchanged) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from) {
        to.append(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
    }
    changePersistentIndexList(from, to);
    m_cameras.Reorder(order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CameraTableModel::setUpdateText(std::size_t row, const std::string& text,
                                     const QString& reason) {
    m_cameras.setText(row, CameraColumn::kUpdate, text);
    const std::uint64_t mac = MacKey(m_cameras.row(row).record.macAddress());
    if (reason.isEmpty()) {
        m_updateReasons.erase(mac);
    } else {
        m_updateReasons[mac] = reason;
    }
    int section = 0;
    while (columnAt(section) != CameraColumn::kUpdate) {
        ++section;
    }
    const QModelIndex cell = index(static_cast<int>(row), section);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

void CameraTableModel::setHeaderTitle(int section, const QString& title) {
    m_titles[section] = title;
    emit headerDataChanged(Qt::Horizontal, section, section);
}

void CameraTableModel::setNewSinceLastSearch(std::unordered_set<std::uint64_t> macs) {
    m_newMacs = std::move(macs);
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {kBoldTextRole});
    }
}
}  // namespace velmora
