#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QWidget>

#include "browser/camera_filter_model.h"

namespace velmora {

// In the free stretch of the bottom row, between the mode and version labels:
// the field's visible label, then the field, whose right edge stays.
inline constexpr QRect kFindLabelRect{106, 535, 28, 20};
inline constexpr QRect kFindFieldRect{136, 535, 184, 20};
inline constexpr QRect kFindCountRect{330, 535, 160, 20};

// The find field with its label and its count on a window: Ctrl+F focuses the
// field, typing filters the shown cameras, and the count reads "12 of 5,000"
// while a text filters. The window owns the widgets.
class FindBar final {
  public:
    FindBar(QWidget& window, CameraFilterModel& shown);
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    QLineEdit* field() const { return m_field; }
    QLabel* label() const { return m_label; }
    QLabel* count() const { return m_count; }

  private:
    void UpdateCount();

    // Ends every connection that reaches this object when it goes.
    QObject m_context;
    CameraFilterModel& m_shown;
    QLineEdit* m_field;
    QLabel* m_label;
    QLabel* m_count;
};

}  // namespace velmora
