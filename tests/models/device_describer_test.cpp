#include "onvif/device_describer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QHostAddress>

#include <gtest/gtest.h>

#include "fake_onvif_device.h"
#include "protocol/address_text.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

namespace velmora {
namespace {

using onvif::Credential;
using test::FakeDeviceSetup;
using test::FakeLogin;
using test::FakeOnvifDevice;

constexpr const char* kPassword = "Tr0ub4dor&3-secret";

// Answers every look-up with the one login it holds (or none), at once.
class FixedCredentials final : public onvif::CredentialSource {
  public:
    explicit FixedCredentials(std::optional<Credential> login) : m_login(std::move(login)) {}
    void Lookup(const std::optional<MacAddress>&, Answer answer) override {
        ++lookups;
        answer(m_login);
    }
    void Refused(const std::optional<MacAddress>&) override { ++refused; }
    int lookups = 0, refused = 0;

  private:
    std::optional<Credential> m_login;
};

OnvifSighting SightingAt(const std::string& xaddrHost, quint16 port,
                         const char* source = "127.0.0.1",
                         const std::string& path = "/onvif/device_service") {
    OnvifSighting found;
    found.facts.endpoint = "urn:uuid:4a1d3c2e-0000-4000-8000-000000000001";
    found.facts.xaddrs = {"http://" + xaddrHost + ":" + std::to_string(port) + path};
    found.source = *ParseStrictAddress(source);
    return found;
}

// Every text a sighting carries, for the search for a secret.
std::vector<std::string> TextsOf(const OnvifSighting& sighting) {
    const OnvifFacts& facts = sighting.facts;
    std::vector<std::string> texts{facts.endpoint,      facts.scopeName,     facts.scopeHardware,
                                   facts.scopeLocation, facts.deviceService, facts.hostname,
                                   facts.maker,         facts.model,         facts.firmware,
                                   facts.serial,        facts.hardwareId,    facts.problem};
    texts.insert(texts.end(), facts.xaddrs.begin(), facts.xaddrs.end());
    texts.insert(texts.end(), facts.ntp.begin(), facts.ntp.end());
    return texts;
}

struct Describing {
    std::vector<OnvifSighting> described;
    int drained = 0;
    void Watch(onvif::DeviceDescriber& describer) {
        QObject::connect(&describer, &onvif::DeviceDescriber::described, &describer,
                         [this](const OnvifSighting& sighting) { described.push_back(sighting); });
        QObject::connect(&describer, &onvif::DeviceDescriber::drained, &describer,
                         [this] { ++drained; });
    }
};

struct DescribeCase {
    const char* name;
    FakeLogin login;
    const char* givenPassword;  // nullptr: no login known
    std::int64_t clockSkewS;
    const char* faultAction;
    const char* oversizedAction;
    OnvifAccess access;
    const char* problem;  // contained in the problem; "" for none at all
    int loginRequests;    // that reached the device
    int refusedLogins;
    bool described;  // maker and MAC read
};

void PrintTo(const DescribeCase& c, std::ostream* out) {
    *out << c.name;
}

class DescribeSequence : public test::IsolatedTest,
                         public testing::WithParamInterface<DescribeCase> {};

TEST_P(DescribeSequence, EndsAsTheDeviceLets) {
    if (IsSkipped()) {
        return;
    }
    const DescribeCase& c = GetParam();
    FakeDeviceSetup setup;
    setup.login = c.login;
    setup.password = kPassword;
    setup.clockSkewS = c.clockSkewS;
    setup.faultAction = c.faultAction;
    setup.oversizedAction = c.oversizedAction;
    FakeOnvifDevice device(QHostAddress::LocalHost, setup);
    FixedCredentials credentials(
        c.givenPassword ? std::optional(Credential("admin", c.givenPassword)) : std::nullopt);
    onvif::DeviceDescriber describer(credentials);
    Describing seen;
    seen.Watch(describer);

    describer.Describe(SightingAt("127.0.0.1", device.port()));
    ASSERT_TRUE(test::WaitUntil([&] { return seen.drained == 1; }, std::chrono::seconds(10)));

    ASSERT_EQ(seen.described.size(), 1u);
    const OnvifFacts& facts = seen.described[0].facts;
    EXPECT_EQ(facts.access, c.access) << facts.problem;
    if (*c.problem == '\0') {
        EXPECT_EQ(facts.problem, "");
    } else {
        EXPECT_NE(facts.problem.find(c.problem), std::string::npos) << facts.problem;
    }
    EXPECT_EQ(device.loginRequests, c.loginRequests);
    EXPECT_EQ(device.refusedLogins, c.refusedLogins);
    EXPECT_EQ(credentials.refused, c.access == OnvifAccess::kNotAuthorized ? 1 : 0);
    ASSERT_TRUE(facts.clockOffsetS.has_value());
    EXPECT_LE(std::abs(*facts.clockOffsetS - c.clockSkewS), 1);
    for (const std::int64_t skew : device.createdSkewS) {
        EXPECT_LE(std::abs(skew), 1) << "Created not in the device's clock";
    }
    EXPECT_EQ(facts.hostname, "cam-seven");
    EXPECT_EQ(facts.httpPort, device.port());
    EXPECT_EQ(facts.maker, c.described ? "Acme" : "");
    EXPECT_EQ(facts.mac.has_value(), c.described);
    if (c.described) {
        EXPECT_EQ(FormatMacText(*facts.mac), "00:11:22:33:44:55");
        EXPECT_EQ(FormatDottedAddress(*facts.address), "192.168.7.20");
        EXPECT_EQ(facts.prefixLength, 24);
        EXPECT_EQ(facts.dhcp, false);
        EXPECT_EQ(facts.serial, "SN123");
        EXPECT_EQ(FormatDottedAddress(*facts.gateway), "192.168.7.1");
        EXPECT_EQ(facts.ntp, std::vector<std::string>{"ntp.example.org"});
        EXPECT_EQ(facts.dns1.has_value(), std::string(c.faultAction) != "GetDNS");
    }
    for (const std::string& text : TextsOf(seen.described[0])) {
        EXPECT_EQ(text.find(kPassword), std::string::npos) << "the password in " << text;
    }
    for (const test::SeenRequest& request : device.requests) {
        EXPECT_EQ(request.body.find(kPassword), std::string::npos)
            << "the password sent in the clear";
    }
}

constexpr const char* kWrong = "not-the-password";
INSTANTIATE_TEST_SUITE_P(
    Devices, DescribeSequence,
    testing::Values(
        DescribeCase{"Open", FakeLogin::kNone, nullptr, 0, "", "", OnvifAccess::kOpen, "", 0, 0,
                     true},
        DescribeCase{"LoginNeededNoneKnown", FakeLogin::kUsernameToken, nullptr, 0, "", "",
                     OnvifAccess::kNeedsCredentials, "needs credentials", 0, 0, false},
        DescribeCase{"LoginAccepted", FakeLogin::kUsernameToken, kPassword, 0, "", "",
                     OnvifAccess::kSigned, "", 5, 0, true},
        DescribeCase{"LoginRefusedOnce", FakeLogin::kUsernameToken, kWrong, 0, "", "",
                     OnvifAccess::kNotAuthorized, "refused: not authorized", 1, 1, false},
        DescribeCase{"SkewedClock", FakeLogin::kUsernameToken, kPassword, 3600, "", "",
                     OnvifAccess::kSigned, "", 5, 0, true},
        DescribeCase{"HttpDigest", FakeLogin::kHttpDigest, kPassword, -7200, "", "",
                     OnvifAccess::kSigned, "", 5, 0, true},
        DescribeCase{"HttpDigestRefusedOnce", FakeLogin::kHttpDigest, kWrong, 0, "", "",
                     OnvifAccess::kNotAuthorized, "refused: not authorized", 1, 1, false},
        DescribeCase{"BasicOnlyRefused", FakeLogin::kBasicOnly, kPassword, 0, "", "",
                     OnvifAccess::kNeedsCredentials,
                     "refused: the camera offers only Basic authentication over plain HTTP", 0, 0,
                     false},
        DescribeCase{"FaultOnDnsGoesOn", FakeLogin::kUsernameToken, kPassword, 0, "GetDNS", "",
                     OnvifAccess::kSigned, "GetDNS: fault", 5, 0, true},
        DescribeCase{"OversizedReply", FakeLogin::kNone, nullptr, 0, "", "GetDeviceInformation",
                     OnvifAccess::kUnreachable, "GetDeviceInformation: reply too large", 0, 0,
                     false}),
    [](const testing::TestParamInfo<DescribeCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace velmora
