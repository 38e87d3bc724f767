#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "onvif/credentials.h"

namespace velmora::onvif {

// What is said, once a run, when the keyring does not answer in time.
inline constexpr char kKeyringSilentNotice[] =
    "the keyring did not answer in 5 s; give --username with --password-file or "
    "--password-stdin";

struct KeyringLimits {
    // A locked, absent or headless keyring may never answer.
    std::chrono::milliseconds timeout{5000};
};

// Logins from the desktop keyring (the Secret Service, through QtKeychain):
// one per MAC and one default, under the service "velmora". A look-up the
// keyring leaves unanswered past the time-out answers nothing and says so
// once; from then on this run asks it no more. Answers are kept for the run,
// so a thousand cameras cost two reads, not two thousand.
class KeyringCredentials final : public QObject, public CredentialSource {
    Q_OBJECT

  public:
    explicit KeyringCredentials(KeyringLimits limits = {}, QObject* parent = nullptr);
    ~KeyringCredentials() override;

    // The MAC's login, else the default.
    void Lookup(const std::optional<MacAddress>& mac, Answer answer) override;
    // Only the entry of `mac` (nothing: the default), without the fall-back.
    void LookupEntry(const std::optional<MacAddress>& mac, Answer answer);

    // "Remember in the keyring": the MAC's login, or the default. `done` gets
    // nothing on success, else why not.
    using Done = std::function<void(std::optional<std::string>)>;
    void Store(const std::optional<MacAddress>& mac, const Credential& login, Done done);

    // Whether the keyring stopped answering this run, and the line to show.
    bool silent() const { return m_silent; }
    std::optional<std::string> notice() const;
    // Told the notice once, when the keyring is first found silent or absent.
    void setNoticeHandler(std::function<void(const std::string&)> handler) {
        m_noticeHandler = std::move(handler);
    }

  private:
    struct Pending;
    void ReadEntry(const std::string& key, Answer answer);
    void Finish(const std::string& key, std::optional<Credential> login);
    void BecomeSilent(const std::string& notice);

    KeyringLimits m_limits;
    bool m_silent = false;
    std::string m_notice;
    std::function<void(const std::string&)> m_noticeHandler;
    std::map<std::string, std::optional<Credential>> m_known;        // key -> answer, this run
    std::multimap<std::string, std::unique_ptr<Pending>> m_pending;  // look-ups waiting
};

}  // namespace velmora::onvif
