#include "commands/command_dialogs.h"

#include "commands/ip_change_dlg.h"
#include "commands/select_dlg.h"

namespace velmora {

std::optional<IpChangeAnswer> ExecIpChangeDialog(QWidget* parent, int selectedCount,
                                                 const SearchPacket& record) {
    CIpChangeDlg dialog(selectedCount, record, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return IpChangeAnswer{dialog.record(), dialog.continuous()};
}

std::optional<bool> ExecSelectDialog(QWidget* parent, SelectMode mode, int selectedCount) {
    CSelectDlg dialog(selectedCount, mode, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.answer();
}

}  // namespace velmora
