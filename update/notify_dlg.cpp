#include "update/notify_dlg.h"

#include "protocol/qt_text.h"
#include "ui/dialog_button_names.h"
#include "ui/dialog_units.h"
#include "update/update_messages.h"

namespace velmora {
namespace {

// Searches the table in order; an id that has no entry gives an empty view, not an error.
std::string_view ObjectName(NotifyDialogControlId id) {
    for (const NotifyDialogControlName& entry : kNotifyDialogControlNames) {
        if (entry.id == id) {
            return entry.objectName;
        }
    }
    return {};
}

// Hands back the same pointer with its own type, so a widget is made, named, placed and stored in
// one expression. The parent given at construction owns it.
template <class Widget>
Widget* Place(Widget* widget, std::string_view objectName, const QRect& geometry) {
    widget->setObjectName(QStringFromLatin1(objectName));
    widget->setGeometry(geometry);
    return widget;
}

}  // namespace

CNotifyDlg::CNotifyDlg(int selectedCount, QWidget* parent)
    : VelmoraDialog(parent), m_selectedCount(selectedCount) {
    CreateControls();
    InitDialog();
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
}

void CNotifyDlg::CreateControls() {
    resize(DluSize(155, 47));
    m_yes = Place(new QPushButton(QStringLiteral("Yes"), this), kApplyButtonName,
                  DluRect(25, 29, 50, 14));
    m_yes->setDefault(true);
    m_no = Place(new QPushButton(QStringLiteral("No"), this), kCancelButtonName,
                 DluRect(79, 29, 50, 14));
    m_question = Place(new QLabel(this), ObjectName(IDC_NOTIFY_QUESTION), DluRect(35, 17, 106, 8));
    auto* selectLabel = Place(new QLabel(QStringLiteral("Selected Cameras :"), this),
                              ObjectName(IDC_NOTIFY_SELECT_LABEL), DluRect(67, 2, 66, 14));
    UseAccentColour(*selectLabel);
    m_count = Place(new QLineEdit(this), ObjectName(IDC_NOTIFY_COUNT), DluRect(135, 2, 17, 14));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setEnabled(false);
    m_count->setAccessibleName(QStringLiteral("Selected cameras"));
    selectLabel->setBuddy(m_count);
    setAccessibleName(QStringLiteral("Firmware update"));
    setPicture(PictureId::kWarning, kPictureAt);
}

void CNotifyDlg::InitDialog() {
    m_count->setText(QString::number(m_selectedCount));
    m_question->setText(QStringFromLatin1(kUpdateQuestion));
    // Read out with the dialog, since Yes and No alone do not say what they answer.
    setAccessibleDescription(m_question->text());
}

}  // namespace velmora
