// The IP change dialog's preview: which addresses the cameras get, and what
// they all share, kept up to date while the operator edits the fields.
#include "commands/ip_change_dlg.h"
#include "operations/ip_change_preview.h"
#include "protocol/address_text.h"
#include "ui/dialog_units.h"

namespace velmora {

void CIpChangeDlg::CreatePreview() {
    // Widened after the several-camera form has centred its buttons under the
    // template's controls, so that they keep their places.
    const int column = DluX(kPreviewColumnUnits);
    resize(width() + column, height());
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("ipChangePreview"));
    m_preview->setAccessibleName(QStringLiteral("Addresses to be set"));
    m_preview->setWordWrap(true);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int top = DluY(19);
    const int right = DluX(6);
    m_preview->setGeometry(width() - column, top, column - right,
                           m_cancel->geometry().bottom() + 1 - top);
    for (IpAddressEdit* field : {m_ipAddress, m_gateway, m_netMask}) {
        connect(field, &QLineEdit::textChanged, this, &CIpChangeDlg::UpdatePreview);
    }
    // After the mode's own handler: a mode change with an unchanged text.
    connect(m_mode, &QComboBox::activated, this, &CIpChangeDlg::UpdatePreview);
    UpdatePreview();
}

void CIpChangeDlg::UpdatePreview() {
    const std::string address = m_ipAddress->text().toStdString();
    const std::string gateway = m_gateway->text().toStdString();
    // One camera's net mask is the one typed; several keep their own.
    const std::optional<Ipv4Address> typedMask =
        m_selectedCount < 2 ? ParseStrictAddress(m_netMask->text().toStdString()) : std::nullopt;
    const std::optional<IpChangePreview> preview =
        PreviewIpChange({m_selectedCount, m_continuous, address, gateway, m_record.ipAddress(),
                         typedMask.value_or(m_record.netMask())});
    m_preview->setText(preview
                           ? QString::fromStdString(preview->addresses + "\n\n" + preview->shared)
                           : QString());
}

}  // namespace velmora
