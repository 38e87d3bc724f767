#include "mac/mac_change_dlg.h"

#include <QLabel>

#include "mac/mac_dialog_ids.h"
#include "mac/mac_text.h"
#include "protocol/qt_text.h"
#include "ui/accessible_names.h"
#include "ui/dialog_button_names.h"
#include "ui/dialog_units.h"

namespace velmora {
namespace {

template <class Widget>
Widget* Place(Widget* widget, std::string_view objectName, const QRect& geometry) {
    widget->setObjectName(QStringFromLatin1(objectName));
    widget->setGeometry(geometry);
    return widget;
}

template <class Widget>
Widget* Place(Widget* widget, MacDialogControlId id, const QRect& geometry) {
    return Place(widget, MacDialogControlObjectName(id), geometry);
}

const QPoint kPictureAt(10, 15);

constexpr AccessibleText kMacChangeTexts[] = {
    {"macAddressEdit", "New MAC address", "Twelve hexadecimal digits; typing overwrites"},
    {"macGroupCheck", "Change MAC address group",
     "Replaces the field with the first address of the group", "macGroupLabel"},
    {"selectedCountEdit", "Selected cameras", {}, "selectCamerasLabel"},
};

}  // namespace

CMacChangeDlg::CMacChangeDlg(int selectedCount, const SearchPacket& record, QWidget* parent)
    : VelmoraDialog(parent), m_selectedCount(selectedCount), m_record(record) {
    CreateControls();
    InitDialog();
    setAccessibleName(QStringLiteral("MAC change"));
    NameControls(*this, kMacChangeTexts);
    connect(m_groupCheck, &QCheckBox::clicked, this, &CMacChangeDlg::OnGroupCheckClicked);
    connect(m_apply, &QPushButton::clicked, this, &CMacChangeDlg::OnApply);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CMacChangeDlg::CreateControls() {
    // The field is made first: it leads the tab order and takes the focus.
    resize(DluSize(256, 129));
    m_macAddress = Place(new MacAddressEdit(this), IDC_MAC_ADDRESS_EDIT, DluRect(21, 35, 210, 23));
    m_apply = Place(new QPushButton(QStringLiteral("Apply"), this), kApplyButtonName,
                    DluRect(62, 90, 62, 30));
    m_apply->setDefault(true);
    m_cancel = Place(new QPushButton(QStringLiteral("Cancel"), this), kCancelButtonName,
                     DluRect(135, 89, 58, 31));
    m_groupCheck = Place(new QCheckBox(this), IDC_MAC_GROUP_CHECK, DluRect(21, 64, 19, 10));

    auto* selectLabel = Place(new QLabel(QStringLiteral("Select Cameras :"), this),
                              IDC_MAC_SELECT_LABEL, DluRect(166, 7, 60, 14));
    UseAccentColour(*selectLabel);
    m_count = Place(new QLineEdit(this), IDC_MAC_SELECTED_COUNT, DluRect(233, 7, 16, 14));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setEnabled(false);
    auto* title = Place(new QLabel(QStringLiteral("Change the MAC Address."), this),
                        std::string_view("titleLabel"), DluRect(27, 20, 88, 14));
    title->setAlignment(Qt::AlignCenter);
    Place(new QLabel(QStringLiteral("  Change MAC address group"), this),
          std::string_view("macGroupLabel"), DluRect(43, 65, 106, 10));

    // Part of the template, but nothing ever shows them.
    Place(new QCheckBox(this), IDC_MAC_EXT_CHECK, DluRect(21, 77, 19, 10))->hide();
    Place(new QLabel(QStringLiteral("  Ext. MAC Address"), this), std::string_view("extMacLabel"),
          DluRect(43, 78, 87, 10))
        ->hide();

    setPicture(PictureId::kWarning, kPictureAt);
}

void CMacChangeDlg::InitDialog() {
    m_count->setText(QString::number(m_selectedCount));
    m_macAddress->setText(QString::fromStdString(InitialMacText(m_record.macAddress())));
    m_groupCheck->setChecked(false);
    m_macAddress->setFocus();
}

void CMacChangeDlg::OnGroupCheckClicked(bool checked) {
    // Whatever the operator typed is replaced.
    m_macAddress->setText(QStringFromLatin1(GroupPresetText(checked)));
}

void CMacChangeDlg::OnApply() {
    m_record.setNewMacAddress(ParseMacText(m_macAddress->macText().toStdString()));
    accept();
}

}  // namespace velmora
