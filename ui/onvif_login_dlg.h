#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLatin1StringView>
#include <QLineEdit>
#include <QPushButton>

#include "ui/velmora_dialog.h"

namespace velmora {

inline constexpr QLatin1StringView kOnvifLoginDialogName{"onvifLoginDialog"};
inline constexpr QLatin1StringView kOnvifUserEditName{"onvifUserEdit"};
inline constexpr QLatin1StringView kOnvifPasswordEditName{"onvifPasswordEdit"};
inline constexpr QLatin1StringView kOnvifRememberName{"onvifRememberCheck"};

// "1 camera needs a login: CAMERA", "3 cameras need a login: CAMERA and 2 more".
QString OnvifLoginHeading(int cameraCount, const QString& firstCamera);

// The ONVIF login the window asks for when cameras refuse or need one: the
// user, the password (never shown), and whether the keyring keeps it. OK
// waits for a user name. Enter and Escape do nothing, as in every dialog.
class COnvifLoginDlg final : public VelmoraDialog {
    Q_OBJECT

  public:
    COnvifLoginDlg(int cameraCount, const QString& firstCamera, QWidget* parent = nullptr);
    ~COnvifLoginDlg() override;

    QString user() const { return m_user->text(); }
    QString password() const { return m_password->text(); }
    bool remember() const { return m_remember->isChecked(); }

  private:
    QLabel* m_heading = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace velmora
