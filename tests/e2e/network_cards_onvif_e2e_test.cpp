// ONVIF discovery on a PC with several network cards (scripts/test-network):
// the probes go out of every card a camera may be behind, each device is
// listed once with the card it answered on, and nothing goes into the tunnel.
#include <map>
#include <memory>
#include <optional>

#include <QJsonArray>
#include <QJsonDocument>

#include "test_network.h"

namespace velmora::e2e {
namespace {

const QString kOnvifPort = QStringLiteral("43790");

// Behind each switch: one camera that speaks both Velmora's record and ONVIF,
// and one that speaks only ONVIF.
struct OnvifSwitch {
    const char* part;
    const char* firstIp;
    QString card;
};
const OnvifSwitch kOnvifSwitches[] = {{"a", "198.18.32.1", QStringLiteral("card-a")},
                                      {"b", "198.18.96.1", QStringLiteral("card-b")}};

QStringList CamerasOf(const OnvifSwitch& at) {
    return Strings({"--interface", "sw", "--first-ip", at.firstIp, "--count", "2", "--onvif", "all",
                    "--onvif-only", "1"}) +
           QStringList{QStringLiteral("--onvif-port"), kOnvifPort};
}

QStringList Sources(const QJsonObject& row) {
    QStringList names;
    for (const QJsonValue& name : row.value(QStringLiteral("sources")).toArray()) {
        names << name.toString();
    }
    return names;
}

class NetworkCardsOnvif : public TestNetworkTest {
  protected:
    void SetUp() override {
        TestNetworkTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        network.emplace(prefix("onvif"));
        ASSERT_EQ(network->up().exitCode, 0) << network->up().err.toStdString();
        for (const OnvifSwitch& at : kOnvifSwitches) {
            const std::vector<QJsonObject> generated = GeneratedCameras(CamerasOf(at));
            ASSERT_EQ(generated.size(), 2U);
            for (std::size_t index = 0; index < generated.size(); ++index) {
                const QString mac = Text(generated[index], "mac").toUpper();
                cardOf[mac] = at.card;
                onvifOnly[mac] = index == 1;
            }
            auto& camsim = cameras[at.part];
            camsim = std::make_unique<NamespaceCamsim>(network->ns(at.part), CamerasOf(at));
            ASSERT_TRUE(camsim->ready()) << camsim->startError();
        }
    }

    // What went out of the tunnel card so far, sent or dropped on the way.
    std::optional<qint64> TunnelOutgoing() const {
        const ProgramResult shown =
            Ip(Strings({"-n", network->ns("pc"), "-s", "-j", "link", "show", "dev", "vpn0"}));
        if (shown.exitCode != 0) {
            return std::nullopt;
        }
        const QJsonObject tx = QJsonDocument::fromJson(shown.out)
                                   .array()
                                   .first()
                                   .toObject()
                                   .value(QStringLiteral("stats64"))
                                   .toObject()
                                   .value(QStringLiteral("tx"))
                                   .toObject();
        if (!tx.contains(QStringLiteral("packets"))) {
            return std::nullopt;
        }
        return tx.value(QStringLiteral("packets")).toInteger() +
               tx.value(QStringLiteral("dropped")).toInteger() +
               tx.value(QStringLiteral("errors")).toInteger();
    }

    std::optional<TestNetwork> network;
    std::map<std::string, std::unique_ptr<NamespaceCamsim>> cameras;
    std::map<QString, QString> cardOf;  // by MAC: the card it is behind
    std::map<QString, bool> onvifOnly;  // by MAC
};

TEST_F(NetworkCardsOnvif, EachDeviceIsFoundOnceOnItsCardAndTheTunnelIsSkipped) {
    const std::optional<qint64> tunnelBefore = TunnelOutgoing();
    ASSERT_TRUE(tunnelBefore.has_value()) << "vpn0's counters cannot be read";
    const ProgramResult search =
        Ip(InNamespace(network->ns("pc"), "velmora-cli",
                       Strings({"search", "--format", "json", "--stats", "--no-keyring",
                                "--requests", "4", "--interval-ms", "100", "--grace-ms", "2000"}) +
                           QStringList{QStringLiteral("--onvif-port"), kOnvifPort}));
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray rows = OnlyList(search.out, "cameras");
    ASSERT_EQ(rows.size(), 4) << search.out.toStdString();
    std::map<QString, int> listed;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString mac = Text(row, "mac").toUpper();
        SCOPED_TRACE(mac.toStdString());
        ++listed[mac];
        ASSERT_EQ(cardOf.count(mac), 1U) << "the MAC is known from ONVIF";
        EXPECT_EQ(Text(row, "interface"), cardOf[mac]);
        EXPECT_TRUE(Sources(row).contains(QStringLiteral("onvif")));
        EXPECT_EQ(Sources(row).contains(QStringLiteral("velmora")), !onvifOnly[mac]);
        EXPECT_FALSE(Text(row, "model").isEmpty());
    }
    EXPECT_EQ(listed.size(), 4U);
    for (const auto& [mac, count] : listed) {
        EXPECT_EQ(count, 1) << mac.toStdString() << " listed more than once";
    }
    EXPECT_TRUE(search.err.contains("vpn0 (point-to-point)")) << search.err.toStdString();
    EXPECT_EQ(TunnelOutgoing(), tunnelBefore) << "something went into the tunnel";
}

}  // namespace
}  // namespace velmora::e2e
