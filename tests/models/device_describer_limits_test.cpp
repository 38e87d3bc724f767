#include <string>
#include <vector>

#include <QHostAddress>
#include <QTimer>

#include <gtest/gtest.h>

#include "fake_onvif_device.h"
#include "onvif/device_describer.h"
#include "protocol/address_text.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

namespace velmora {
namespace {

using onvif::Credential;
using test::FakeDeviceSetup;
using test::FakeLogin;
using test::FakeOnvifDevice;

class CountingCredentials final : public onvif::CredentialSource {
  public:
    void Lookup(const std::optional<MacAddress>&, Answer answer) override {
        ++lookups;
        answer(Credential("admin", "pw"));
    }
    int lookups = 0;
};

OnvifSighting SightingFor(const std::string& xaddr, const char* source) {
    OnvifSighting found;
    found.facts.xaddrs = {xaddr};
    found.source = *ParseStrictAddress(source);
    return found;
}

struct DescriberFixture : test::IsolatedTest {
    CountingCredentials credentials;
    std::vector<OnvifSighting> described;
    int drained = 0;

    void Watch(onvif::DeviceDescriber& describer) {
        QObject::connect(&describer, &onvif::DeviceDescriber::described, &describer,
                         [this](const OnvifSighting& sighting) { described.push_back(sighting); });
        QObject::connect(&describer, &onvif::DeviceDescriber::drained, &describer,
                         [this] { ++drained; });
    }
};

TEST_F(DescriberFixture, StaleXaddrIsNeverContacted) {
    if (IsSkipped()) {
        return;
    }
    FakeOnvifDevice elsewhere(QHostAddress(QStringLiteral("127.0.0.2")), FakeDeviceSetup{});
    onvif::DeviceDescriber describer(credentials);
    Watch(describer);
    describer.Describe(SightingFor(
        "http://127.0.0.2:" + std::to_string(elsewhere.port()) + "/onvif/device_service",
        "127.0.0.1"));
    ASSERT_TRUE(test::WaitUntil([&] { return drained == 1; }));
    ASSERT_TRUE(test::DrainPendingEvents());

    EXPECT_EQ(elsewhere.connections, 0);
    EXPECT_EQ(credentials.lookups, 0);
    ASSERT_EQ(described.size(), 1u);
    EXPECT_TRUE(described[0].facts.staleXaddr);
    EXPECT_EQ(described[0].facts.access, OnvifAccess::kUnreachable);
    EXPECT_EQ(described[0].facts.deviceService, "");
}

TEST_F(DescriberFixture, SlowDeviceTimesOutWithWhereItStopped) {
    if (IsSkipped()) {
        return;
    }
    FakeDeviceSetup setup;
    setup.login = FakeLogin::kUsernameToken;
    setup.password = "pw";
    setup.holdAction = "GetNetworkInterfaces";
    FakeOnvifDevice device(QHostAddress::LocalHost, setup);
    onvif::DeviceDescriber describer(credentials, {std::chrono::milliseconds(400), 64});
    Watch(describer);
    describer.Describe(
        SightingFor("http://127.0.0.1:" + std::to_string(device.port()) + "/onvif/device_service",
                    "127.0.0.1"));
    ASSERT_TRUE(test::WaitUntil([&] { return drained == 1; }));

    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0].facts.problem, "timed out after 400 ms at GetNetworkInterfaces");
    EXPECT_EQ(described[0].facts.access, OnvifAccess::kSigned);
    EXPECT_EQ(described[0].facts.maker, "Acme");
    // The held connection was reset, not left open.
    EXPECT_TRUE(test::WaitUntil([&] { return device.open == 0; }));
}

// A keyring may take its own seconds to answer; that wait is not the device's.
class LateCredentials final : public onvif::CredentialSource {
  public:
    void Lookup(const std::optional<MacAddress>&, Answer answer) override {
        QTimer::singleShot(600,
                           [answer = std::move(answer)] { answer(Credential("admin", "pw")); });
    }
};

TEST_F(DescriberFixture, TheWaitForALoginIsNotTheDevicesTime) {
    if (IsSkipped()) {
        return;
    }
    FakeDeviceSetup setup;
    setup.login = FakeLogin::kUsernameToken;
    setup.password = "pw";
    FakeOnvifDevice device(QHostAddress::LocalHost, setup);
    LateCredentials late;
    onvif::DeviceDescriber describer(late, {std::chrono::milliseconds(400), 64});
    Watch(describer);
    describer.Describe(
        SightingFor("http://127.0.0.1:" + std::to_string(device.port()) + "/onvif/device_service",
                    "127.0.0.1"));
    ASSERT_TRUE(test::WaitUntil([&] { return drained == 1; }));

    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0].facts.problem, "");
    EXPECT_EQ(described[0].facts.access, OnvifAccess::kSigned);
    EXPECT_TRUE(described[0].facts.mac.has_value());
}

TEST_F(DescriberFixture, AtMostTheLimitInFlightTheRestQueued) {
    if (IsSkipped()) {
        return;
    }
    FakeDeviceSetup setup;
    setup.holdUntilOpen = 64;  // nothing is answered until 64 devices are asked at once
    FakeOnvifDevice device(QHostAddress::LocalHost, setup);
    onvif::DeviceDescriber describer(credentials);
    Watch(describer);
    for (int i = 0; i < 100; ++i) {
        describer.Describe(SightingFor("http://127.0.0.1:" + std::to_string(device.port()) +
                                           "/onvif/device_service/" + std::to_string(i),
                                       "127.0.0.1"));
    }
    EXPECT_EQ(describer.pending(), 100u);
    ASSERT_TRUE(test::WaitUntil([&] { return drained == 1; }, std::chrono::seconds(30)));

    EXPECT_EQ(described.size(), 100u);
    EXPECT_EQ(device.maxOpen, 64);
    EXPECT_EQ(describer.pending(), 0u);
    EXPECT_TRUE(std::all_of(described.begin(), described.end(), [](const OnvifSighting& s) {
        return s.facts.access == OnvifAccess::kSigned && s.facts.problem.empty();
    }));
}

TEST_F(DescriberFixture, StopResetsEveryConnectionAndDropsTheQueue) {
    if (IsSkipped()) {
        return;
    }
    FakeDeviceSetup setup;
    setup.holdAction = "GetSystemDateAndTime";
    FakeOnvifDevice device(QHostAddress::LocalHost, setup);
    onvif::DeviceDescriber describer(credentials, {std::chrono::milliseconds(5000), 2});
    Watch(describer);
    for (int i = 0; i < 5; ++i) {
        describer.Describe(SightingFor(
            "http://127.0.0.1:" + std::to_string(device.port()) + "/onvif/device_service",
            "127.0.0.1"));
    }
    ASSERT_TRUE(test::WaitUntil([&] { return device.requests.size() == 2; }));
    describer.Stop();
    EXPECT_EQ(describer.pending(), 0u);
    ASSERT_TRUE(test::WaitUntil([&] { return device.open == 0; }));
    ASSERT_TRUE(test::DrainPendingEvents());
    EXPECT_EQ(device.connections, 2);
    EXPECT_TRUE(described.empty());
}

}  // namespace
}  // namespace velmora
