#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "mac/mac_address_edit.h"
#include "protocol/search_packet.h"
#include "ui/velmora_dialog.h"

namespace velmora {

// Dialog 205: a new MAC address for the one selected camera. Works on its own
// copy of the camera's record; "Apply" writes the field's address into the
// copy's new-MAC bytes and nothing else. The dialog sends nothing and shows
// no message.
class CMacChangeDlg final : public VelmoraDialog {
    Q_OBJECT

  public:
    CMacChangeDlg(int selectedCount, const SearchPacket& record, QWidget* parent = nullptr);

    // The camera record; after "Apply" it carries the new address.
    const SearchPacket& record() const { return m_record; }

    // A click on "Change MAC address group", with the state after the click.
    void OnGroupCheckClicked(bool checked);
    // "Apply": the field's address into the record, then close with OK.
    void OnApply();

  private:
    void CreateControls();
    void InitDialog();

    int m_selectedCount;
    SearchPacket m_record;
    MacAddressEdit* m_macAddress = nullptr;
    QLineEdit* m_count = nullptr;
    QCheckBox* m_groupCheck = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace velmora
