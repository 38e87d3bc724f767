#include "onvif/keyring_credentials.h"

#include <utility>
#include <vector>

#include <QTimer>

#include <qt6keychain/keychain.h>

#include "net/holding_secrets.h"
#include "onvif/keyring_entry.h"

namespace velmora::onvif {
namespace {

QString KeyText(const std::string& key) {
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// The bytes of a detached copy are overwritten; Qt's own copies are beyond reach.
void ScrubBytes(QByteArray& bytes) {
    bytes.fill('\0');
    bytes.clear();
}

}  // namespace

struct KeyringCredentials::Pending {
    Answer answer;
    QTimer timer;
};

KeyringCredentials::KeyringCredentials(KeyringLimits limits, QObject* parent)
    : QObject(parent), m_limits(limits) {}

KeyringCredentials::~KeyringCredentials() = default;

std::optional<std::string> KeyringCredentials::notice() const {
    if (!m_silent) {
        return std::nullopt;
    }
    return m_notice;
}

void KeyringCredentials::Lookup(const std::optional<MacAddress>& mac, Answer answer) {
    if (!mac) {
        LookupEntry(std::nullopt, std::move(answer));
        return;
    }
    LookupEntry(mac, [this, answer = std::move(answer)](std::optional<Credential> own) {
        if (own) {
            answer(std::move(own));
        } else {
            LookupEntry(std::nullopt, answer);
        }
    });
}

void KeyringCredentials::LookupEntry(const std::optional<MacAddress>& mac, Answer answer) {
    const std::string key = KeyringKey(mac);
    if (const auto known = m_known.find(key); known != m_known.end()) {
        answer(known->second);
        return;
    }
    if (m_silent) {
        answer(std::nullopt);
        return;
    }
    ReadEntry(key, std::move(answer));
}

void KeyringCredentials::ReadEntry(const std::string& key, Answer answer) {
    const bool asking = m_pending.count(key) != 0;
    auto pending = std::make_unique<Pending>();
    pending->answer = std::move(answer);
    pending->timer.setSingleShot(true);
    connect(&pending->timer, &QTimer::timeout, this,
            [this] { BecomeSilent(kKeyringSilentNotice); });
    pending->timer.start(m_limits.timeout);
    m_pending.emplace(key, std::move(pending));
    if (asking) {
        return;  // one read per entry; its answer is everyone's
    }
    // The job deletes itself once finished, also after this object is gone.
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kKeyringService));
    job->setKey(KeyText(key));
    connect(job, &QKeychain::Job::finished, this, [this, key, job] {
        if (m_silent) {
            return;
        }
        std::optional<Credential> login;
        if (job->error() == QKeychain::NoError) {
            QByteArray stored = job->binaryData();
            std::string text(stored.constData(), static_cast<std::size_t>(stored.size()));
            ScrubBytes(stored);
            (void)HoldingSecrets();
            login = DecodeLogin(text);
            ScrubText(text);
        }
        // A missing entry is an answer; a keyring that refuses or is absent
        // is asked no more.
        const bool answered =
            job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        if (!answered) {
            BecomeSilent("the keyring could not be read (" + job->errorString().toStdString() +
                         "); give --username with --password-file or --password-stdin");
            return;
        }
        Finish(key, std::move(login));
    });
    job->start();
}

void KeyringCredentials::Finish(const std::string& key, std::optional<Credential> login) {
    m_known[key] = login;
    std::vector<Answer> waiting;
    const auto [first, last] = m_pending.equal_range(key);
    for (auto it = first; it != last; ++it) {
        waiting.push_back(std::move(it->second->answer));
    }
    m_pending.erase(key);
    for (const Answer& answer : waiting) {
        answer(login);
    }
}

void KeyringCredentials::BecomeSilent(const std::string& notice) {
    if (m_silent) {
        return;
    }
    m_silent = true;
    m_notice = notice;
    std::vector<Answer> waiting;
    for (auto& [key, pending] : m_pending) {
        waiting.push_back(std::move(pending->answer));
    }
    m_pending.clear();
    if (m_noticeHandler) {
        m_noticeHandler(m_notice);
    }
    for (const Answer& answer : waiting) {
        answer(std::nullopt);
    }
}

void KeyringCredentials::Store(const std::optional<MacAddress>& mac, const Credential& login,
                               Done done) {
    const std::string key = KeyringKey(mac);
    m_known[key] = login;
    if (m_silent) {
        done(m_notice);
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kKeyringService));
    job->setKey(KeyText(key));
    std::string text = EncodeLogin(login);
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    ScrubText(text);
    job->setBinaryData(bytes);
    ScrubBytes(bytes);
    // Either the job or the time-out answers, whichever comes first.
    auto answered = std::make_shared<bool>(false);
    // Empty: kept.
    auto finish = [answered, done](const std::string& error) {
        if (!*answered) {
            *answered = true;
            done(error.empty() ? std::nullopt : std::optional<std::string>(error));
        }
    };
    connect(job, &QKeychain::Job::finished, this, [finish, job] {
        if (job->error() == QKeychain::NoError) {
            finish({});
        } else {
            finish("the keyring did not keep the login: " + job->errorString().toStdString());
        }
    });
    QTimer::singleShot(m_limits.timeout, this, [this, answered, finish] {
        if (*answered) {
            return;
        }
        BecomeSilent(kKeyringSilentNotice);
        finish(kKeyringSilentNotice);
    });
    job->start();
}

}  // namespace velmora::onvif
