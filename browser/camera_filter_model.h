#pragma once

#include <string>

#include <QSortFilterProxyModel>
#include <QString>

#include "browser/camera_table_model.h"

namespace velmora {

// The rows the find field lets through: those whose MAC, IP or firmware text,
// or the name of a card they answered on, holds the find text, in any case. It only filters: the
// order stays the camera table's own, which sorts itself.
class CameraFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    explicit CameraFilterModel(CameraTableModel& cameras, QObject* parent = nullptr);

    CameraTableModel& cameras() const { return m_cameras; }
    // An empty text lets every row through.
    void setFindText(const QString& text);
    const std::string& findText() const { return m_needle; }
    bool filtering() const { return !m_needle.empty(); }

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    CameraTableModel& m_cameras;
    std::string m_needle;  // lower case
};

// What the window shows beside the find field: "12 of 5,000" while a find
// text filters, nothing otherwise.
QString FindCountText(bool filtering, int shown, int total);

}  // namespace velmora
