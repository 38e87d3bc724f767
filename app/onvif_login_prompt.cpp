#include <QDialog>

#include "app/message_box_prompter.h"
#include "net/holding_secrets.h"
#include "ui/onvif_login_dlg.h"

namespace velmora {

std::optional<OnvifLoginAnswer> MessageBoxPrompter::AskOnvifLogin(int cameraCount,
                                                                  const QString& firstCamera) {
    // A password is about to be typed into this process.
    (void)HoldingSecrets();
    COnvifLoginDlg dialog(cameraCount, firstCamera, m_window.data());
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return OnvifLoginAnswer{
        onvif::Credential(dialog.user().trimmed().toStdString(), dialog.password().toStdString()),
        dialog.remember()};
}

}  // namespace velmora
