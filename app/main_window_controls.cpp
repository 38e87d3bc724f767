/*
 * Builds the main window's widgets in one pass over kMainWindowLayout and files each pointer under
 * its kind, buttons by number. The status line has no entry there and is added last.
 */
#include "app/main_window_controls.h"

#include "app/main_window_layout.h"
#include "protocol/qt_text.h"

namespace velmora {
namespace {

QWidget* MakeControl(const ControlPlacement& placement, QWidget& window) {
    const QString text = QStringFromLatin1(placement.text);
    switch (placement.kind) {
        case ControlKind::kPushButton:
            return new QPushButton(text, &window);
        case ControlKind::kProgressBar:
            return new QProgressBar(&window);
        case ControlKind::kLineEdit:
            return new QLineEdit(text, &window);
        case ControlKind::kTable:
            return new QTableView(&window);
        case ControlKind::kLabel:
            return new QLabel(text, &window);
    }
    // Reached only by a value outside the enum, since each kind returns above.
    return nullptr;
}

}  // namespace

MainWindowControls::MainWindowControls(QWidget& window) {
    for (const ControlPlacement& placement : kMainWindowLayout) {
        QWidget* control = MakeControl(placement, window);
        control->setObjectName(QStringFromLatin1(ControlObjectName(placement.id)));
        const PixelRect& r = placement.rect;
        control->setGeometry(r.left, r.top, r.width, r.height);
        // The casts below rely on MakeControl having chosen the widget class from this same kind,
        // so the two switches must change together.
        switch (placement.kind) {
            case ControlKind::kPushButton:
                // IDC_BROWSE, for example, goes to slot 1015 - 1005 = 10.
                m_buttons[static_cast<std::size_t>(placement.id - kFirstButton)] =
                    static_cast<QPushButton*>(control);
                break;
            case ControlKind::kProgressBar:
                m_progress = static_cast<QProgressBar*>(control);
                break;
            case ControlKind::kLineEdit:
                m_firmwarePath = static_cast<QLineEdit*>(control);
                break;
            case ControlKind::kTable:
                m_table = static_cast<QTableView*>(control);
                break;
            // Any label other than the mode label is stored as the version label, so a third label
            // would need its own test here.
            case ControlKind::kLabel:
                (placement.id == IDC_MODE_LABEL ? m_modeLabel : m_versionLabel) =
                    static_cast<QLabel*>(control);
                break;
        }
    }
    m_statusLine = new StatusLine(&window);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setGeometry(kStatusLineRect);
}

// Numbers outside the range give null, among them IDC_CAMERA_TABLE and IDC_EXPORT, so check the
// result when the id is not known to be a button.
QPushButton* MainWindowControls::button(ControlId id) const {
    if (id < kFirstButton || id > kLastButton) {
        return nullptr;
    }
    return m_buttons[static_cast<std::size_t>(id - kFirstButton)];
}

}  // namespace velmora
