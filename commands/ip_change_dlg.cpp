#include "commands/ip_change_dlg.h"

#include <QGroupBox>

#include "commands/dialog_ids.h"
#include "commands/dialog_names.h"
#include "operations/ip_assignment.h"
#include "protocol/address_text.h"
#include "protocol/qt_text.h"
#include "ui/dialog_units.h"

namespace velmora {
namespace {

QString Name(DialogControlId id) {
    return QStringFromLatin1(DialogControlObjectName(id));
}

template <class Widget>
Widget* Place(Widget* widget, const QString& objectName, const QRect& geometry) {
    widget->setObjectName(objectName);
    widget->setGeometry(geometry);
    return widget;
}

}  // namespace

CIpChangeDlg::CIpChangeDlg(int selectedCount, const SearchPacket& record, QWidget* parent)
    : VelmoraDialog(parent), m_selectedCount(selectedCount), m_record(record) {
    CreateControls();
    InitDialog();
    NameIpChangeControls(*this);
    connect(m_apply, &QPushButton::clicked, this, &CIpChangeDlg::OnApply);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after set-up, so only the operator's choice changes the mode.
    connect(m_mode, &QComboBox::activated, this, &CIpChangeDlg::OnModeChanged);
    CreatePreview();
}

void CIpChangeDlg::CreateControls() {
    resize(DluSize(161, 159));

    m_apply = Place(new QPushButton(QStringLiteral("Apply"), this),
                    QStringFromLatin1(kApplyButtonName), DluRect(50, 137, 30, 14));
    m_apply->setDefault(true);
    m_cancel = Place(new QPushButton(QStringLiteral("Cancel"), this),
                     QStringFromLatin1(kCancelButtonName), DluRect(81, 137, 30, 14));
    UseAccentColour(*Place(new QLabel(QStringLiteral("Select Cameras :"), this),
                           Name(IDC_IP_SELECT_LABEL), DluRect(72, 3, 58, 14)));
    m_count = Place(new QLineEdit(this), Name(IDC_IP_SELECTED_COUNT), DluRect(132, 3, 22, 14));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setEnabled(false);
    auto* setupGroup = Place(new QGroupBox(QStringLiteral("IP Setup"), this),
                             Name(IDC_IP_SETUP_GROUP), DluRect(4, 19, 151, 45));
    UseAccentColour(*setupGroup);
    setPicture(PictureId::kNetwork, QPoint(20, 52));
    // The template's 30 units include the drop-down list; the closed box is one line.
    m_mode = Place(new QComboBox(this), Name(IDC_IP_MODE_COMBO), DluRect(50, 30, 100, 13));
    m_ipAddress = Place(new IpAddressEdit(this), Name(IDC_IP_ADDRESS), DluRect(50, 44, 100, 15));
    Place(new QLabel(QStringLiteral("Gatway :"), this), Name(IDC_IP_GATEWAY_LABEL),
          DluRect(9, 68, 30, 15));
    m_gateway = Place(new IpAddressEdit(this), Name(IDC_IP_GATEWAY), DluRect(50, 68, 100, 15));
    m_netMaskLabel = Place(new QLabel(QStringLiteral("Netmask :"), this),
                           Name(IDC_IP_NET_MASK_LABEL), DluRect(9, 85, 33, 15));
    m_netMask = Place(new IpAddressEdit(this), Name(IDC_IP_NET_MASK), DluRect(50, 85, 100, 15));
    m_dns1Label = Place(new QLabel(QStringLiteral("DDNS 1 :"), this), Name(IDC_IP_DNS1_LABEL),
                        DluRect(9, 102, 30, 15));
    m_dns1 = Place(new IpAddressEdit(this), Name(IDC_IP_DNS1), DluRect(50, 102, 100, 15));
    m_dns2Label = Place(new QLabel(QStringLiteral("DDNS 2 :"), this), Name(IDC_IP_DNS2_LABEL),
                        DluRect(9, 119, 30, 15));
    m_dns2 = Place(new IpAddressEdit(this), Name(IDC_IP_DNS2), DluRect(50, 119, 100, 15));
}

void CIpChangeDlg::InitDialog() {
    m_count->setText(QString::number(m_selectedCount));
    const IpSetupTexts shown = IpSetupTextsOf(m_record);
    m_ipAddress->setText(QString::fromStdString(shown.ipAddress));
    m_gateway->setText(QString::fromStdString(shown.gateway));
    m_netMask->setText(QString::fromStdString(shown.netMask));
    m_dns1->setText(QString::fromStdString(shown.dns1));
    m_dns2->setText(QString::fromStdString(shown.dns2));
    if (m_selectedCount < 2) {
        m_mode->addItem(QStringLiteral("Set Just One Ip"));
        m_mode->setCurrentIndex(0);
        m_mode->setEnabled(false);
        return;
    }
    UseSeveralCamerasForm();
}

void CIpChangeDlg::UseSeveralCamerasForm() {
    m_mode->addItem(QStringLiteral("Continuous"));
    m_mode->addItem(QStringLiteral("Static"));
    m_mode->setCurrentIndex(0);
    m_continuous = true;

    // Only the count, the mode, the address and the gateway remain.
    resize(width(), kSeveralCamerasHeight - (frameGeometry().height() - height()));
    const QRect client = rect();
    const int centre = client.width() / 2;
    const int top = client.height() - 10 - m_apply->height();
    m_apply->move(centre - 2 - m_apply->width(), top);
    m_cancel->move(centre + 2, top);
    for (QWidget* row : std::initializer_list<QWidget*>{m_netMaskLabel, m_dns1Label, m_dns2Label,
                                                        m_netMask, m_dns1, m_dns2}) {
        row->hide();
    }
}

void CIpChangeDlg::OnModeChanged(int index) {
    if (index == 0) {
        m_continuous = true;
        m_ipAddress->setText(QString::fromStdString(FormatDottedAddress(m_record.ipAddress())));
    } else {
        m_continuous = false;
        m_ipAddress->setText(QString::fromLatin1(kStaticAddress));
    }
}

void CIpChangeDlg::OnApply() {
    // Hidden fields are read like the others: they still hold the first camera's values.
    ApplyIpSetup(m_record, {m_ipAddress->text().toStdString(), m_gateway->text().toStdString(),
                            m_netMask->text().toStdString(), m_dns1->text().toStdString(),
                            m_dns2->text().toStdString()});
    accept();
}

}  // namespace velmora
