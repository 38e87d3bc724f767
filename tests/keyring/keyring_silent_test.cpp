// A keyring that never answers (a bus that takes the connection and says
// nothing): each look-up is bounded, the line is told once, and the run asks
// no more.
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "onvif/keyring_credentials.h"
#include "protocol/unique_fd.h"
#include "tests/keyring/private_session.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

namespace velmora::onvif {
namespace {

using namespace std::chrono_literals;

constexpr MacAddress kMac{0xA4, 0x6C, 0x13, 0x0A, 0xBC, 0xDE};

class SilentKeyringTest : public test::IsolatedTest {
  protected:
    void SetUp() override {
        test::IsolatedTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(home.valid());
        const std::string path = home.path().toStdString() + "/silent-bus";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        listener = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_TRUE(listener.valid());
        ASSERT_EQ(
            bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        // Connections wait in the backlog, never accepted, never answered.
        ASSERT_EQ(listen(listener.get(), 16), 0);
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + path.c_str());
    }

    test::PrivateHome home;
    UniqueFd listener;
};

TEST_F(SilentKeyringTest, ALookUpEndsAtTheTimeOutSaysSoOnceAndLaterOnesDoNotWait) {
    KeyringCredentials keyring(KeyringLimits{200ms});
    std::vector<std::string> notices;
    keyring.setNoticeHandler([&notices](const std::string& line) { notices.push_back(line); });

    // Two waiting at once: both are answered by the one time-out.
    int answered = 0;
    bool gotLogin = false;
    for (const std::optional<MacAddress>& mac :
         {std::optional(kMac), std::optional<MacAddress>()}) {
        keyring.Lookup(mac, [&](std::optional<Credential> login) {
            ++answered;
            gotLogin = gotLogin || login.has_value();
        });
    }
    EXPECT_EQ(answered, 0) << "answered before the keyring could";
    ASSERT_TRUE(test::WaitUntil([&] { return answered == 2; }, 10s))
        << "a silent keyring held the look-up past its time-out";
    EXPECT_FALSE(gotLogin);
    EXPECT_TRUE(keyring.silent());
    EXPECT_EQ(notices, std::vector<std::string>{kKeyringSilentNotice});
    EXPECT_EQ(keyring.notice(), std::optional<std::string>(kKeyringSilentNotice));

    // From now on the answer comes within the call itself.
    bool again = false;
    keyring.Lookup(kMac, [&again](std::optional<Credential> login) { again = !login; });
    EXPECT_TRUE(again);
    std::optional<std::string> stored;
    keyring.Store(kMac, Credential("u", "p"),
                  [&stored](std::optional<std::string> error) { stored = error.value_or("kept"); });
    EXPECT_EQ(stored, std::optional<std::string>(kKeyringSilentNotice));
    EXPECT_EQ(notices.size(), 1U);
}

}  // namespace
}  // namespace velmora::onvif
