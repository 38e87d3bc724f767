#pragma once

#include <optional>

#include <QDialog>
#include <QImage>
#include <QPoint>

#include "ui/pictures.h"
#include "ui/window_gestures.h"

namespace velmora {

// The common base of the secondary dialogs: no title bar, the dark look with
// white text, Enter and Escape discarded, an optional picture painted under
// the controls, and the body moving the dialog (or, from the bottom-right
// corner, resizing it) when dragged.
//
// A dialog adopts it by deriving, placing its controls at fixed pixels (they
// are never laid out again, also not after a resize), and then calling
// setPicture() and UseAccentColour() for the items that are its own.
class VelmoraDialog : public QDialog {
    Q_OBJECT

  public:
    explicit VelmoraDialog(QWidget* parent = nullptr);

    // Drawn unchanged at its natural size, top left at the client point `at`.
    void setPicture(PictureId id, QPoint at);
    // Tests put a recorder here; the system's gestures otherwise.
    void setWindowGestures(WindowGestures& gestures) { m_gestures = &gestures; }

    // A label's or group box's text in the accent colour.
    static void UseAccentColour(QWidget& control);

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    WindowGestures* m_gestures;
    QImage m_picture;
    QPoint m_pictureAt;
    // Where the body was grabbed, while this dialog moves itself because the
    // window system would not.
    std::optional<QPoint> m_dragOffset;
};

}  // namespace velmora
