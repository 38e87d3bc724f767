#include "commands/window_credentials.h"

#include "net/holding_secrets.h"
#include "protocol/address_text.h"
#include "protocol/qt_text.h"

namespace velmora {

WindowCredentials::WindowCredentials(onvif::KeyringCredentials& keyring, CommandPrompts& prompts)
    : m_keyring(keyring), m_prompts(prompts) {}

void WindowCredentials::Lookup(const std::optional<MacAddress>& mac, Answer answer) {
    const auto orDefault = [this, answer](std::optional<onvif::Credential> own) {
        if (own) {
            answer(std::move(own));
        } else if (m_entered) {
            answer(m_entered);
        } else {
            m_keyring.LookupEntry(std::nullopt, answer);
        }
    };
    if (mac) {
        m_keyring.LookupEntry(mac, orDefault);
    } else {
        orDefault(std::nullopt);
    }
}

void WindowCredentials::Refused(const std::optional<MacAddress>& mac) {
    if (!mac) {
        ++m_needingWithoutMac;
        return;
    }
    m_needing.insert(*mac);
    if (!m_firstNeeding) {
        m_firstNeeding = mac;
    }
}

void WindowCredentials::StartSearch() {
    m_needing.clear();
    m_firstNeeding.reset();
    m_needingWithoutMac = 0;
    m_offered = false;
}

int WindowCredentials::camerasNeedingLogin() const {
    return static_cast<int>(m_needing.size()) + m_needingWithoutMac;
}

bool WindowCredentials::OfferLogin() {
    const int count = camerasNeedingLogin();
    if (m_offered || count == 0) {
        return false;
    }
    m_offered = true;
    const QString first = m_firstNeeding ? QStringFromLatin1(FormatMacText(*m_firstNeeding))
                                         : QStringLiteral("MAC unknown");
    std::optional<OnvifLoginAnswer> answer = m_prompts.AskOnvifLogin(count, first);
    if (!answer) {
        return false;
    }
    (void)HoldingSecrets();
    m_entered = answer->login;
    if (answer->remember) {
        m_keyring.Store(std::nullopt, answer->login, [this](std::optional<std::string> error) {
            if (error) {
                m_prompts.ShowMessage(QStringFromUtf8(*error));
            }
        });
    }
    return true;
}

}  // namespace velmora
