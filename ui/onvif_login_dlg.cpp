#include "ui/onvif_login_dlg.h"

#include <array>

#include "ui/accessible_names.h"
#include "ui/dialog_button_names.h"

namespace velmora {
namespace {

constexpr QSize kDialogSize{380, 190};
constexpr QRect kHeadingRect{10, 10, 360, 20};
constexpr QRect kUserLabelRect{10, 45, 90, 22};
constexpr QRect kUserRect{105, 45, 265, 22};
constexpr QRect kPasswordLabelRect{10, 77, 90, 22};
constexpr QRect kPasswordRect{105, 77, 265, 22};
constexpr QRect kRememberRect{105, 109, 265, 22};
constexpr QRect kOkRect{228, 152, 66, 25};
constexpr QRect kCancelRect{304, 152, 66, 25};

QLabel* AddLabel(QWidget& parent, const QString& text, const char* name, QRect where) {
    auto* label = new QLabel(text, &parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(where);
    return label;
}

QPushButton* AddButton(QWidget& parent, const QString& text, std::string_view name, QRect where) {
    auto* button = new QPushButton(text, &parent);
    button->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    button->setGeometry(where);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

QString OnvifLoginHeading(int cameraCount, const QString& firstCamera) {
    if (cameraCount <= 1) {
        return QStringLiteral("1 camera needs a login: ") + firstCamera;
    }
    return QStringLiteral("%1 cameras need a login: %2 and %3 more")
        .arg(cameraCount)
        .arg(firstCamera)
        .arg(cameraCount - 1);
}

COnvifLoginDlg::COnvifLoginDlg(int cameraCount, const QString& firstCamera, QWidget* parent)
    : VelmoraDialog(parent) {
    setObjectName(kOnvifLoginDialogName);
    setWindowTitle(QStringLiteral("ONVIF login"));
    setAccessibleName(QStringLiteral("ONVIF login"));
    resize(kDialogSize);

    m_heading = AddLabel(*this, OnvifLoginHeading(cameraCount, firstCamera), "onvifLoginHeading",
                         kHeadingRect);
    UseAccentColour(*m_heading);
    AddLabel(*this, QStringLiteral("User:"), "onvifUserLabel", kUserLabelRect);
    m_user = new QLineEdit(this);
    m_user->setObjectName(kOnvifUserEditName);
    m_user->setGeometry(kUserRect);
    AddLabel(*this, QStringLiteral("Password:"), "onvifPasswordLabel", kPasswordLabelRect);
    m_password = new QLineEdit(this);
    m_password->setObjectName(kOnvifPasswordEditName);
    m_password->setGeometry(kPasswordRect);
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(QStringLiteral("Remember in the keyring"), this);
    m_remember->setObjectName(kOnvifRememberName);
    m_remember->setGeometry(kRememberRect);
    m_ok = AddButton(*this, QStringLiteral("OK"), kApplyButtonName, kOkRect);
    m_cancel = AddButton(*this, QStringLiteral("Cancel"), kCancelButtonName, kCancelRect);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A login needs a user; some cameras take an empty password.
    const auto check = [this] { m_ok->setEnabled(!m_user->text().trimmed().isEmpty()); };
    connect(m_user, &QLineEdit::textChanged, this, check);
    check();

    static constexpr std::array<AccessibleText, 5> kNames{{
        {"onvifUserEdit", "ONVIF user", {}, "onvifUserLabel"},
        {"onvifPasswordEdit", "ONVIF password", {}, "onvifPasswordLabel"},
        {"onvifRememberCheck", {}, "Keep this login in the desktop keyring for the next runs"},
        {"applyButton", "OK"},
        {"cancelButton", "Cancel"},
    }};
    NameControls(*this, kNames);
    m_user->setFocus();
}

COnvifLoginDlg::~COnvifLoginDlg() {
    // What was typed leaves the field's buffer with the dialog.
    m_password->clear();
}

}  // namespace velmora
