#include <map>
#include <string>
#include <vector>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "onvif/device_describer.h"
#include "protocol/address_text.h"

namespace velmora::e2e {
namespace {

constexpr const char* kPassword = "e2e-Secret-77";

class OneLogin final : public onvif::CredentialSource {
  public:
    explicit OneLogin(std::string password) : m_password(std::move(password)) {}
    void Lookup(const std::optional<MacAddress>&, Answer answer) override {
        answer(onvif::Credential("admin", m_password));
    }
    void Refused(const std::optional<MacAddress>&) override { ++refused; }
    int refused = 0;

  private:
    std::string m_password;
};

struct LoginCase {
    const char* name;
    const char* password;
    OnvifAccess access;
};

void PrintTo(const LoginCase& c, std::ostream* out) {
    *out << c.name;
}

class OnvifDescribeE2e : public E2eTest, public testing::WithParamInterface<LoginCase> {};

// Camera 0 asks for a WS-Security UsernameToken, camera 1 for HTTP Digest;
// both clocks run an hour ahead of ours.
TEST_P(OnvifDescribeE2e, DescribesCamsimThroughItsLogin) {
    if (IsSkipped()) {
        return;
    }
    const LoginCase& c = GetParam();
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("camsim.jsonl"));
    const QStringList options{QStringLiteral("--count"),
                              QStringLiteral("2"),
                              QStringLiteral("--first-ip"),
                              QStringLiteral("127.0.42.1"),
                              QStringLiteral("--seed"),
                              QStringLiteral("42"),
                              QStringLiteral("--onvif"),
                              QStringLiteral("all"),
                              QStringLiteral("--onvif-port"),
                              QStringLiteral("43702"),
                              QStringLiteral("--onvif-user"),
                              QStringLiteral("admin:") + QString::fromLatin1(kPassword),
                              QStringLiteral("--onvif-http-digest"),
                              QStringLiteral("1"),
                              QStringLiteral("--clock-skew-s"),
                              QStringLiteral("3600")};
    const auto cameras = GeneratedCameras(options);
    ASSERT_EQ(cameras.size(), 2U);
    Camsim camsim(options + QStringList{QStringLiteral("--log"), log});
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();

    OneLogin login(c.password);
    onvif::DeviceDescriber describer(login);
    std::map<std::string, OnvifSighting> described;  // by source address
    QObject::connect(&describer, &onvif::DeviceDescriber::described, &describer,
                     [&](const OnvifSighting& sighting) {
                         described.emplace(FormatDottedAddress(sighting.source), sighting);
                     });
    for (const QJsonObject& camera : cameras) {
        const std::string ip = camera.value(QStringLiteral("ip")).toString().toStdString();
        OnvifSighting found;
        found.source = *ParseStrictAddress(ip);
        found.facts.xaddrs = {"http://" + ip + ":" +
                              std::to_string(camera.value(QStringLiteral("http_port")).toInt()) +
                              "/onvif/device_service"};
        describer.Describe(found);
    }
    ASSERT_TRUE(WaitFor([&] { return described.size() == 2 && describer.pending() == 0; }));
    camsim.Stop(SIGTERM);

    for (const QJsonObject& camera : cameras) {
        const std::string ip = camera.value(QStringLiteral("ip")).toString().toStdString();
        const OnvifFacts& facts = described.at(ip).facts;
        EXPECT_EQ(facts.access, c.access) << ip << ": " << facts.problem;
        ASSERT_TRUE(facts.clockOffsetS.has_value());
        EXPECT_NEAR(static_cast<double>(*facts.clockOffsetS), 3600.0, 1.0);
        if (c.access == OnvifAccess::kSigned) {
            ASSERT_TRUE(facts.mac.has_value()) << facts.problem;
            EXPECT_EQ(FormatMacText(*facts.mac),
                      camera.value(QStringLiteral("mac")).toString().toStdString());
            EXPECT_EQ(facts.problem, "");
        } else {
            EXPECT_EQ(facts.problem, "refused: not authorized");
        }
    }
    EXPECT_EQ(login.refused, c.access == OnvifAccess::kNotAuthorized ? 2 : 0);
    // A refused login is tried once per camera. "missing" is the Digest camera's
    // challenge to a request signed the WS-Security way: no login of its kind was
    // given, so none was refused.
    std::map<QString, int> refusedByCamera;
    for (const QJsonObject& line : ReadJsonLines(log)) {
        const QString outcome = line.value(QStringLiteral("outcome")).toString();
        if (line.value(QStringLiteral("event")).toString() == QStringLiteral("onvif") &&
            line.value(QStringLiteral("credentials")).toBool() &&
            !line.value(QStringLiteral("accepted")).toBool() &&
            outcome != QStringLiteral("missing")) {
            ++refusedByCamera[line.value(QStringLiteral("ip")).toString()];
        }
    }
    const std::map<QString, int> expected =
        c.access == OnvifAccess::kNotAuthorized
            ? std::map<QString, int>{{QStringLiteral("127.0.42.1"), 1},
                                     {QStringLiteral("127.0.42.2"), 1}}
            : std::map<QString, int>{};
    EXPECT_EQ(refusedByCamera, expected);
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains(kPassword));
    for (const auto& [ip, sighting] : described) {
        EXPECT_EQ(sighting.facts.problem.find(kPassword), std::string::npos) << ip;
    }
}

INSTANTIATE_TEST_SUITE_P(Logins, OnvifDescribeE2e,
                         testing::Values(LoginCase{"Right", kPassword, OnvifAccess::kSigned},
                                         LoginCase{"Wrong", "not-it", OnvifAccess::kNotAuthorized}),
                         [](const testing::TestParamInfo<LoginCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmora::e2e
