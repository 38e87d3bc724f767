#include "ui/velmora_dialog.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include "ui/body_press.h"
#include "ui/dark_palette.h"
#include "ui/dialog_font.h"
#include "ui/enter_escape_filter.h"

namespace velmora {
namespace {

// Without a title bar the thin border is all that sets the dialog off from
// the dark main window behind it.
const QColor kBorderColour(100, 100, 104);

}  // namespace

VelmoraDialog::VelmoraDialog(QWidget* parent)
    : QDialog(parent), m_gestures(&SystemWindowGestures()) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ApplyDialogFont(*this);
    // Set on the dialog, the colours reach every control made on it: labels,
    // group boxes, radio buttons and edits show white text on the dark colour.
    // Push buttons keep the style's own look.
    ApplyDarkBackground(*this);
    ApplyDarkField(*this);
    new EnterEscapeFilter(*this);
}

void VelmoraDialog::setPicture(PictureId id, QPoint at) {
    m_picture = DrawPicture(id);
    m_pictureAt = at;
    update();
}

void VelmoraDialog::UseAccentColour(QWidget& control) {
    SetTextColour(control, kAccentColour);
}

void VelmoraDialog::showEvent(QShowEvent* event) {
    // Check boxes and radio buttons keep the classic light indicator, so the
    // mark stays visible; their texts are white on the dark colour like the rest.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(button) != nullptr ||
            qobject_cast<QRadioButton*>(button) != nullptr) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::Base, Qt::white);
            palette.setColor(QPalette::Text, Qt::black);
            button->setPalette(palette);
        }
    }
    QDialog::showEvent(event);
}

void VelmoraDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    if (!m_picture.isNull()) {
        painter.drawImage(m_pictureAt, m_picture);
    }
    painter.setPen(kBorderColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void VelmoraDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        if (ClassifyBodyPress(point.x(), point.y(), width(), height()) == BodyPress::kResize) {
            setCursor(Qt::SizeAllCursor);
            m_gestures->StartResize(*this);
        } else if (!m_gestures->StartMove(*this)) {
            m_dragOffset = event->globalPosition().toPoint() - pos();
        }
    }
    QDialog::mousePressEvent(event);
}

void VelmoraDialog::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
    }
    QDialog::mouseMoveEvent(event);
}

void VelmoraDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragOffset.reset();
        unsetCursor();
    }
    QDialog::mouseReleaseEvent(event);
}

void VelmoraDialog::leaveEvent(QEvent* event) {
    if (!m_dragOffset) {
        unsetCursor();
    }
    QDialog::leaveEvent(event);
}

}  // namespace velmora
