// Logins kept in and read from a Secret Service of the test's own: the key of
// each entry, the MAC's login before the default, and an entry that is not
// there told apart from a keyring that does not answer.
#include "onvif/keyring_credentials.h"

#include <memory>

#include <QByteArray>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qt6keychain/keychain.h>

#include "net/holding_secrets.h"
#include "tests/keyring/private_session.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

namespace velmora::onvif {
namespace {

constexpr MacAddress kOwnMac{0xA4, 0x6C, 0x13, 0x0A, 0xBC, 0xDE};
constexpr MacAddress kOtherMac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

class KeyringCredentialsTest : public test::PrivateKeyringTest {
  protected:
    static void StoreOrFail(KeyringCredentials& keyring, const std::optional<MacAddress>& mac,
                            const Credential& login) {
        bool done = false;
        std::optional<std::string> error;
        keyring.Store(mac, login, [&](std::optional<std::string> e) {
            error = std::move(e);
            done = true;
        });
        ASSERT_TRUE(test::WaitUntil([&] { return done; }));
        ASSERT_FALSE(error) << *error;
    }

    // Answered, and with what.
    static std::optional<std::optional<Credential>> Ask(KeyringCredentials& keyring,
                                                        const std::optional<MacAddress>& mac) {
        std::optional<std::optional<Credential>> answer;
        keyring.Lookup(mac, [&](std::optional<Credential> login) { answer = std::move(login); });
        test::WaitUntil([&] { return answer.has_value(); });
        return answer;
    }

    // What the keyring holds under the key, read past our own code.
    static std::optional<nlohmann::json> RawEntry(const char* key) {
        auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("velmora"));
        job->setKey(QString::fromLatin1(key));
        std::optional<QByteArray> data;
        QObject::connect(job, &QKeychain::Job::finished, job, [&data, job] {
            data = job->error() == QKeychain::NoError ? job->binaryData() : QByteArray();
        });
        job->start();
        if (!test::WaitUntil([&] { return data.has_value(); }) || data->isEmpty()) {
            return std::nullopt;
        }
        return nlohmann::json::parse(data->toStdString(), nullptr, false);
    }
};

TEST_F(KeyringCredentialsTest, KeepsEachLoginUnderItsKeyAndReadsTheMacsBeforeTheDefault) {
    {
        KeyringCredentials keyring;
        StoreOrFail(keyring, std::nullopt, Credential("admin", "site-wide"));
        StoreOrFail(keyring, kOwnMac, Credential("operator", "only-this-one"));
    }
    const std::optional<nlohmann::json> own = RawEntry("onvif/a4:6c:13:0a:bc:de");
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, (nlohmann::json{{"username", "operator"}, {"password", "only-this-one"}}));
    ASSERT_TRUE(RawEntry("onvif/default"));

    // A new source reads the keyring, not what the first one kept in memory.
    KeyringCredentials keyring;
    const struct {
        const char* name;
        std::optional<MacAddress> mac;
        const char* user;
        const char* password;
    } cases[] = {
        {"its own login", kOwnMac, "operator", "only-this-one"},
        {"no login of its own: the default", kOtherMac, "admin", "site-wide"},
        {"MAC unknown: the default", std::nullopt, "admin", "site-wide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = Ask(keyring, c.mac);
        ASSERT_TRUE(answer) << "no answer";
        ASSERT_TRUE(*answer) << "no login";
        EXPECT_EQ((*answer)->username, c.user);
        EXPECT_EQ((*answer)->password, c.password);
    }
    EXPECT_FALSE(keyring.silent());
    EXPECT_FALSE(ProcessIsDumpable()) << "a login was read while the process could be dumped";
}

TEST_F(KeyringCredentialsTest, AnEntryThatIsNotThereIsAnAnswerNotASilence) {
    KeyringCredentials keyring;
    int notices = 0;
    keyring.setNoticeHandler([&notices](const std::string&) { ++notices; });
    const auto answer = Ask(keyring, kOtherMac);
    ASSERT_TRUE(answer) << "no answer";
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(keyring.silent());
    EXPECT_EQ(notices, 0);
    // A login stored later in the run is found at once.
    StoreOrFail(keyring, kOtherMac, Credential("late", "entered"));
    const auto later = Ask(keyring, kOtherMac);
    ASSERT_TRUE(later && *later);
    EXPECT_EQ((*later)->username, "late");
}

}  // namespace
}  // namespace velmora::onvif
