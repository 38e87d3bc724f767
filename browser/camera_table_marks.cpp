#include <algorithm>

#include "browser/camera_table_model.h"

// The marks of the cameras a command has judged, and the repaint of the rows
// whose tint or outcome cell they or the flags change.
namespace velmora {
namespace {

MacAddress MacOfKey(std::uint64_t key) {
    MacAddress mac{};
    for (auto byte = mac.rbegin(); byte != mac.rend(); ++byte) {
        *byte = static_cast<std::uint8_t>(key & 0xFFU);
        key >>= 8;
    }
    return mac;
}

}  // namespace

void CameraTableModel::EmitTintChanged(std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // One notice per run of neighbouring rows, whole rows only.
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) {
            ++last;
        }
        emit dataChanged(
            index(static_cast<int>(rows[first]), 0),
            index(static_cast<int>(rows[last]), columnCount() - 1),
            {Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole, Qt::DisplayRole});
        first = last + 1;
    }
}

void CameraTableModel::setRowMarks(std::unordered_map<std::uint64_t, RowMark> marks) {
    // Only listed cameras whose mark comes, goes or changes repaint.
    std::vector<std::size_t> changed;
    const auto repaint = [this, &changed](std::uint64_t key) {
        if (const std::size_t row = m_cameras.FindByMac(MacOfKey(key)); row != CameraList::npos) {
            changed.push_back(row);
        }
    };
    for (const auto& [key, mark] : m_marks) {
        const auto found = marks.find(key);
        if (found == marks.end() || !(found->second == mark)) {
            repaint(key);
        }
    }
    for (const auto& entry : marks) {
        if (!m_marks.contains(entry.first)) {
            repaint(entry.first);
        }
    }
    m_marks = std::move(marks);
    EmitTintChanged(std::move(changed));
}

const RowMark* CameraTableModel::rowMark(std::size_t row) const {
    if (m_marks.empty() || row >= m_cameras.size()) {
        return nullptr;
    }
    const auto found = m_marks.find(MacKey(m_cameras.row(row).record.macAddress()));
    return found == m_marks.end() ? nullptr : &found->second;
}

}  // namespace velmora
