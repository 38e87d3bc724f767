#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "commands/ip_address_edit.h"
#include "protocol/search_packet.h"
#include "ui/velmora_dialog.h"

namespace velmora {

// Dialog 202: a complete IP setup for one camera, or the first address (and
// the gateway) for several, consecutive ("Continuous") or all the same
// ("Static"). Works on its own copy of the first selected camera's record.
class CIpChangeDlg final : public VelmoraDialog {
    Q_OBJECT

  public:
    static constexpr int kSeveralCamerasHeight = 175;
    static constexpr const char* kStaticAddress = "192.168.0.150";
    // The preview of the addresses to be set sits in a column right of the
    // template's controls, which leave no room below or beside them.
    static constexpr double kPreviewColumnUnits = 110;

    CIpChangeDlg(int selectedCount, const SearchPacket& record, QWidget* parent = nullptr);

    // The camera record; after "Apply" it carries the five edited values.
    const SearchPacket& record() const { return m_record; }
    bool continuous() const { return m_continuous; }

    // Selection change of the mode combo (only possible with several cameras).
    void OnModeChanged(int index);
    // "Apply": reads the five fields into the record and closes with OK.
    void OnApply();

  private:
    void CreateControls();
    void InitDialog();
    void UseSeveralCamerasForm();
    void CreatePreview();
    void UpdatePreview();

    int m_selectedCount;
    SearchPacket m_record;
    bool m_continuous = false;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
    QLineEdit* m_count = nullptr;
    QComboBox* m_mode = nullptr;
    IpAddressEdit* m_ipAddress = nullptr;
    IpAddressEdit* m_gateway = nullptr;
    IpAddressEdit* m_netMask = nullptr;
    IpAddressEdit* m_dns1 = nullptr;
    IpAddressEdit* m_dns2 = nullptr;
    QLabel* m_netMaskLabel = nullptr;
    QLabel* m_dns1Label = nullptr;
    QLabel* m_dns2Label = nullptr;
    QLabel* m_preview = nullptr;
};

}  // namespace velmora
