#include "commands/select_dlg.h"

#include <QButtonGroup>

#include "commands/dialog_ids.h"
#include "commands/dialog_names.h"
#include "protocol/qt_text.h"
#include "ui/dialog_units.h"

namespace velmora {
namespace {

template <class Widget>
Widget* Place(Widget* widget, std::string_view objectName, const QRect& geometry) {
    widget->setObjectName(QStringFromLatin1(objectName));
    widget->setGeometry(geometry);
    return widget;
}

}  // namespace

CSelectDlg::CSelectDlg(int selectedCount, SelectMode mode, QWidget* parent)
    : VelmoraDialog(parent), m_selectedCount(selectedCount), m_mode(mode) {
    CreateControls();
    InitDialog();
    NameSelectControls(*this, m_mode);
    connect(m_on, &QRadioButton::clicked, this, &CSelectDlg::OnRadioClicked);
    connect(m_off, &QRadioButton::clicked, this, &CSelectDlg::OnRadioClicked);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSelectDlg::CreateControls() {
    resize(DluSize(146, 58));
    setPicture(PictureId::kInformation, QPoint(10, 10));

    m_apply = Place(new QPushButton(QStringLiteral("Apply"), this), kApplyButtonName,
                    DluRect(39, 40, 32, 14));
    m_apply->setDefault(true);
    m_cancel = Place(new QPushButton(QStringLiteral("Cancel"), this), kCancelButtonName,
                     DluRect(75, 40, 32, 14));
    UseAccentColour(*Place(new QLabel(QStringLiteral("Selected Cameras :"), this),
                           DialogControlObjectName(IDC_SELECT_LABEL), DluRect(51, 4, 63, 14)));
    m_count = Place(new QLineEdit(this), DialogControlObjectName(IDC_SELECT_COUNT),
                    DluRect(119, 4, 20, 14));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setEnabled(false);
    m_modeLabel = Place(new QLabel(QStringLiteral("Auto IP Mode :"), this),
                        DialogControlObjectName(IDC_SELECT_MODE_LABEL), DluRect(16, 24, 53, 14));
    m_on = Place(new QRadioButton(QStringLiteral("ON"), this),
                 DialogControlObjectName(IDC_SELECT_ON), DluRect(71, 24, 26, 14));
    m_off = Place(new QRadioButton(QStringLiteral("OFF"), this),
                  DialogControlObjectName(IDC_SELECT_OFF), DluRect(101, 24, 29, 14));
    auto* pair = new QButtonGroup(this);
    pair->addButton(m_on);
    pair->addButton(m_off);
}

void CSelectDlg::InitDialog() {
    m_off->setChecked(true);
    m_modeLabel->setText(m_mode == SelectMode::kDhcp ? QStringLiteral("DHCP Mode :")
                                                     : QStringLiteral("Auto IP Mode :"));
    m_count->setText(QString::number(m_selectedCount));
}

void CSelectDlg::OnRadioClicked() {
    m_answer = m_on->isChecked();
}

}  // namespace velmora
