// The window's logins over a Secret Service of the test's own: one dialog a
// search for every camera that needs a login, the entered login for cameras
// without their own, and the keyring only when the operator asks.
#include "commands/window_credentials.h"

#include <memory>

#include <gtest/gtest.h>

#include "net/holding_secrets.h"
#include "tests/keyring/private_session.h"
#include "tests/support/fake_prompts.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

namespace velmora {
namespace {

constexpr MacAddress kOwn{0xA4, 0x6C, 0x13, 0x0A, 0x00, 0x01};
constexpr MacAddress kOther{0xA4, 0x6C, 0x13, 0x0A, 0x00, 0x02};

class WindowCredentialsTest : public test::PrivateKeyringTest {
  protected:
    static std::optional<std::string> UserFor(onvif::CredentialSource& source,
                                              const std::optional<MacAddress>& mac) {
        std::optional<std::optional<onvif::Credential>> answer;
        source.Lookup(mac, [&](std::optional<onvif::Credential> login) { answer = login; });
        EXPECT_TRUE(test::WaitUntil([&] { return answer.has_value(); }));
        if (!answer || !*answer) {
            return std::nullopt;
        }
        return (*answer)->username;
    }

    test::FakePrompts prompts;
};

TEST_F(WindowCredentialsTest, OneDialogASearchForAllTheCamerasThatNeedALogin) {
    onvif::KeyringCredentials keyring;
    WindowCredentials window(keyring, prompts);
    EXPECT_FALSE(window.OfferLogin()) << "no camera needs one";
    window.Refused(kOwn);
    window.Refused(kOwn);  // the same camera again
    window.NeedsLogin(kOther);
    window.NeedsLogin(std::nullopt);
    EXPECT_FALSE(window.OfferLogin()) << "cancelled";
    window.Refused(kOther);
    EXPECT_FALSE(window.OfferLogin());
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("onvif-login 3 A4:6C:13:0A:00:01")});

    window.StartSearch();
    window.Refused(kOther);
    EXPECT_FALSE(window.OfferLogin());
    EXPECT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked.back(), QStringLiteral("onvif-login 1 A4:6C:13:0A:00:02"));
}

TEST_F(WindowCredentialsTest, TheEnteredLoginServesCamerasWithoutTheirOwnAndIsKeptOnlyIfAsked) {
    for (const bool remember : {false, true}) {
        SCOPED_TRACE(remember ? "remembered" : "for this run");
        onvif::KeyringCredentials keyring;
        bool stored = false;
        keyring.Store(kOwn, onvif::Credential("own", "x"), [&](auto) { stored = true; });
        ASSERT_TRUE(test::WaitUntil([&] { return stored; }));
        test::FakePrompts asked;
        asked.onvifLogin = OnvifLoginAnswer{onvif::Credential("entered", "typed"), remember};
        WindowCredentials window(keyring, asked);
        window.Refused(kOther);
        ASSERT_TRUE(window.OfferLogin());
        EXPECT_FALSE(ProcessIsDumpable());
        EXPECT_EQ(UserFor(window, kOwn), "own");
        EXPECT_EQ(UserFor(window, kOther), "entered");
        EXPECT_EQ(UserFor(window, std::nullopt), "entered");

        // What the next run finds as the default (the keyring's jobs run in turn).
        onvif::KeyringCredentials nextRun;
        std::optional<std::optional<onvif::Credential>> kept;
        nextRun.LookupEntry(std::nullopt, [&](auto login) { kept = login; });
        ASSERT_TRUE(test::WaitUntil([&] { return kept.has_value(); }));
        EXPECT_EQ(kept->has_value(), remember);
    }
}

}  // namespace
}  // namespace velmora
