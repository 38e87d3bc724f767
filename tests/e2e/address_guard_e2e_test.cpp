// set-ip on the test network (scripts/test-network) beside a "recorder", a
// device Velmora cannot list: no camera is sent to an address another device
// answers for, nor to this PC's own or its subnet's edges.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>

#include <map>
#include <optional>
#include <thread>

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "net/address_probe.h"
#include "protocol/address_text.h"
#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"
#include "test_network.h"

namespace velmora::e2e {
namespace {

const QString kRecorderAddress = QStringLiteral("198.18.0.50");
const QString kRecorderMac = QStringLiteral("02:11:22:33:44:55");

class AddressGuard : public TestNetworkTest {
  protected:
    void SetUp() override {
        TestNetworkTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        network.emplace(prefix("guard"));
        ASSERT_EQ(network->up().exitCode, 0) << network->up().err.toStdString();
        // The recorder hangs on switch A, on card-a's subnet, with a MAC of its own.
        recorder.emplace(network->ns("rec"));
        ASSERT_EQ(recorder->added().exitCode, 0);
        const std::string rec = recorder->name();
        for (const QStringList& step :
             {Strings({"-n", network->ns("a"), "link", "add", "rec", "type", "veth", "peer", "name",
                       "eth0", "netns", rec}),
              Strings({"-n", network->ns("a"), "link", "set", "rec", "master", "sw", "up"}),
              Strings(
                  {"-n", rec, "link", "set", "eth0", "address", kRecorderMac.toStdString(), "up"}),
              Strings({"-n", rec, "addr", "add", kRecorderAddress.toStdString() + "/18", "dev",
                       "eth0"})}) {
            const ProgramResult done = Ip(step);
            ASSERT_EQ(done.exitCode, 0)
                << step.join(QLatin1Char(' ')).toStdString() << ": " << done.err.toStdString();
        }
        // A veth drops what it is sent until its carrier is up.
        ASSERT_TRUE(WaitFor([&] {
            return Ip(Strings({"-n", rec, "link", "show", "eth0"})).out.contains("LOWER_UP");
        }));
        ASSERT_TRUE(logs.isValid());
        const QStringList arguments =
            Strings({"--interface", "sw", "--first-ip", "198.18.32.1", "--count", "10"});
        // IP-CHANGE takes only cameras with DHCP off.
        for (const QJsonObject& camera : GeneratedCameras(arguments)) {
            if ((camera.value(QStringLiteral("mode_flags")).toInt() & int{MODE_DHCP}) == 0) {
                macs.push_back(Text(camera, "mac"));
            }
        }
        ASSERT_GE(macs.size(), 3);
        cameras.emplace(network->ns("a"),
                        arguments + QStringList{QStringLiteral("--log"), LogPath()});
        ASSERT_TRUE(cameras->ready()) << cameras->startError();
    }

    QString LogPath() const { return logs.filePath(QStringLiteral("camsim.jsonl")); }
    ProgramResult SetIp(const QStringList& arguments) const {
        return Ip(InNamespace(network->ns("pc"), "velmora-cli",
                              Strings({"set-ip", "--format", "json", "--requests", "3",
                                       "--interval-ms", "100", "--grace-ms", "800"}) +
                                  arguments));
    }
    // IP change requests the cameras heard, after they stopped.
    int IpChangesHeard() {
        cameras->Stop();
        int heard = 0;
        for (const QJsonObject& line : ReadJsonLines(LogPath())) {
            heard += !line.contains(QStringLiteral("event")) &&
                             line.value(QStringLiteral("op")).toInt() == PKT_IP_CHANGE
                         ? 1
                         : 0;
        }
        return heard;
    }

    // The probe as this PC runs it, from a thread moved into its namespace.
    std::vector<AddressFinding> ProbeFromThePc(const std::vector<Ipv4Address>& addresses,
                                               const ProbeOptions& options) const {
        std::vector<AddressFinding> findings;
        std::thread pc([&] {
            const UniqueFd ns(
                ::open(("/run/netns/" + network->ns("pc")).c_str(), O_RDONLY | O_CLOEXEC));
            if (ns.valid() && ::setns(ns.get(), CLONE_NEWNET) == 0) {
                findings = ProbeAddresses(addresses, ProbeKind::kDuplicate, options);
            }
        });
        pc.join();
        return findings;
    }

    std::optional<TestNetwork> network;
    std::optional<ScopedNamespace> recorder;
    QTemporaryDir logs;
    std::optional<NamespaceCamsim> cameras;
    QStringList macs;
};

TEST_F(AddressGuard, AnAddressTheRecorderAnswersForIsRefusedAndNothingIsSent) {
    // Two cameras, the second would take the recorder's address.
    const ProgramResult refused = SetIp({QStringLiteral("--continuous"), QStringLiteral("--ip"),
                                         QStringLiteral("198.18.0.49"), QStringLiteral("--mac"),
                                         macs[0], QStringLiteral("--mac"), macs[1]});
    EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
    const CommandDocument document = ParseCommandDocument(refused.out);
    ASSERT_EQ(document.error, QString()) << refused.out.toStdString();
    const QString inUse = QStringLiteral("198.18.0.50 is in use by ") + kRecorderMac +
                          QStringLiteral(", not a listed camera");
    EXPECT_EQ(Text(document.resultByMac.at(macs[1]), "status"), QStringLiteral("refused"));
    EXPECT_EQ(Text(document.resultByMac.at(macs[1]), "detail"), inUse);
    EXPECT_EQ(Text(document.resultByMac.at(macs[0]), "status"), QStringLiteral("skipped"));
    EXPECT_TRUE(refused.err.contains(inUse.toUtf8())) << refused.err.toStdString();

    // Without the check it goes out, as asked, and the camera answers with the
    // address; but the recorder answers for it, so it is not verified.
    const ProgramResult unchecked =
        SetIp({QStringLiteral("--no-address-check"), QStringLiteral("--ip"), kRecorderAddress,
               QStringLiteral("--mac"), macs[2]});
    EXPECT_EQ(unchecked.exitCode, 1) << unchecked.err.toStdString();
    const QJsonObject sent = ParseCommandDocument(unchecked.out).resultByMac.at(macs[2]);
    EXPECT_EQ(Text(sent, "status"), QStringLiteral("not verified"));
    EXPECT_EQ(Text(sent, "detail"), QStringLiteral("the address answers from another device"));
    EXPECT_EQ(IpChangesHeard(), 5) << "only the unchecked request went out, five times";
}

TEST_F(AddressGuard, AFreeAddressIsSentAndWhatCannotBeToldIsAWarning) {
    const struct {
        QString ip;
        QStringList extra;
        int exitCode;
        const char* err;  // in stderr
    } cases[] = {
        // No one answers: sent and verified.
        {QStringLiteral("198.18.5.9"), {}, 0, ""},
        // On no card's subnet: a warning, then sent.
        {QStringLiteral("198.18.150.5"),
         {QStringLiteral("--netmask"), QStringLiteral("255.255.255.0")},
         0,
         "198.18.150.5: cannot tell from this PC (no card of this PC is on its subnet)"},
        // Refused outright, before any probe.
        {QStringLiteral("198.18.0.1"), {}, 1, "198.18.0.1 is an address of this PC"},
        {QStringLiteral("198.18.63.255"),
         {QStringLiteral("--netmask"), QStringLiteral("255.255.192.0")},
         1,
         "198.18.63.255 is the broadcast address of 198.18.0.0/18"},
    };
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip.toStdString());
        const ProgramResult result = SetIp(
            QStringList{QStringLiteral("--ip"), c.ip, QStringLiteral("--mac"), macs[0]} + c.extra);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.err)) << result.err.toStdString();
        sent += c.exitCode == 0 ? 5 : 0;
    }
    EXPECT_EQ(IpChangesHeard(), sent);
}

TEST_F(AddressGuard, WithoutArpingTheNeighbourTableStillFindsTheRecorder) {
    const Ipv4Address recorderAddress = ParseDottedAddress(kRecorderAddress.toStdString());
    const Ipv4Address freeAddress = {198, 18, 5, 9};
    const std::optional<MacAddress> recorderMac = ParseStrictMac(kRecorderMac.toStdString());
    // arping missing, and an arping that cannot send (it says nothing).
    for (const char* arping : {"/nonexistent/arping", "/bin/false"}) {
        SCOPED_TRACE(arping);
        // As on a PC that has not yet talked to them: an older entry would
        // not count.
        ASSERT_EQ(
            Ip(Strings({"-n", network->ns("pc"), "neigh", "flush", "dev", "card-a"})).exitCode, 0);
        ProbeOptions options;
        options.arping = arping;
        const std::vector<AddressFinding> findings =
            ProbeFromThePc({recorderAddress, freeAddress}, options);
        ASSERT_EQ(findings.size(), 2U);
        EXPECT_EQ(findings[0].state, AddressState::kInUse) << findings[0].why;
        EXPECT_EQ(findings[0].holder, recorderMac);
        EXPECT_EQ(findings[1].state, AddressState::kFree) << findings[1].why;
    }
    // The recorder leaves; the table still holds what it said a moment ago,
    // which no longer counts.
    ASSERT_EQ(Ip(Strings({"-n", recorder->name(), "addr", "del",
                          kRecorderAddress.toStdString() + "/18", "dev", "eth0"}))
                  .exitCode,
              0);
    ProbeOptions options;
    options.arping = "/nonexistent/arping";
    const std::vector<AddressFinding> after = ProbeFromThePc({recorderAddress}, options);
    ASSERT_EQ(after.size(), 1U);
    EXPECT_EQ(after[0].state, AddressState::kCannotTell);
    EXPECT_EQ(CannotTellText(after[0]),
              "198.18.0.50: cannot tell from this PC (only an entry older than the probe)");
}

TEST_F(AddressGuard, AStopSignalDuringTheProbeSendsNothing) {
    QProcess cli;
    cli.start(QStringLiteral("ip"),
              InNamespace(network->ns("pc"), "velmora-cli",
                          Strings({"set-ip", "--format", "json", "--ip", "198.18.5.9", "--mac",
                                   macs[0].toStdString()})));
    ASSERT_TRUE(cli.waitForStarted());
    QByteArray err;
    ASSERT_TRUE(WaitFor([&] {
        cli.waitForReadyRead(50);
        err += cli.readAllStandardError();
        return err.contains("checking that no other device answers");
    })) << err.toStdString();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 130) << err.toStdString();
    const CommandDocument document = ParseCommandDocument(cli.readAllStandardOutput());
    ASSERT_EQ(document.error, QString());
    const QJsonObject result = document.resultByMac.at(macs[0]);
    EXPECT_EQ(Text(result, "status"), QStringLiteral("refused"));
    EXPECT_EQ(Text(result, "detail"), QStringLiteral("stopped before anything was sent"));
    EXPECT_EQ(IpChangesHeard(), 0);
}

TEST_F(AddressGuard, AnAddressFreedAMomentBeforeTheProbeIsTaken) {
    ASSERT_EQ(Ip(Strings({"-n", recorder->name(), "addr", "del",
                          kRecorderAddress.toStdString() + "/18", "dev", "eth0"}))
                  .exitCode,
              0);
    const ProgramResult taken =
        SetIp({QStringLiteral("--ip"), kRecorderAddress, QStringLiteral("--mac"), macs[0]});
    EXPECT_EQ(taken.exitCode, 0) << taken.err.toStdString();
    EXPECT_EQ(IpChangesHeard(), 5);
}

TEST_F(AddressGuard, APlanNamesTheRecordersAddressOnItsLineAndLetsTwoCamerasSwap) {
    const ProgramResult listed =
        Ip(InNamespace(network->ns("pc"), "velmora-cli",
                       Strings({"search", "--format", "json", "--requests", "3", "--interval-ms",
                                "100", "--grace-ms", "800", "--interface", "card-a"})));
    std::map<QString, QString> addressOf;
    for (const QJsonValue& row : OnlyList(listed.out, "cameras")) {
        addressOf[Text(row.toObject(), "mac")] = Text(row.toObject(), "ip");
    }
    ASSERT_TRUE(addressOf.contains(macs[0]) && addressOf.contains(macs[1]));
    // The first two swap their addresses, each answered for by the other
    // (here by their switch); the third would take the recorder's.
    const QByteArray plan = "mac,label,ip,netmask,gateway\n" + macs[0].toUtf8() + ",gate," +
                            addressOf[macs[1]].toUtf8() + ",,\n" + macs[1].toUtf8() + ",yard," +
                            addressOf[macs[0]].toUtf8() + ",,\n" + macs[2].toUtf8() + ",hall," +
                            kRecorderAddress.toUtf8() + ",255.255.192.0,198.18.0.1\n";
    QFile file(logs.filePath(QStringLiteral("plan.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(plan);
    file.close();
    const ProgramResult checked =
        Ip(InNamespace(network->ns("pc"), "velmora-cli",
                       Strings({"plan", "check", "--format", "json", "--requests", "3",
                                "--interval-ms", "100", "--grace-ms", "800"}) +
                           QStringList{file.fileName()}));
    EXPECT_EQ(checked.exitCode, 1) << checked.err.toStdString();
    const QString inUse = QStringLiteral("198.18.0.50 is in use by ") + kRecorderMac +
                          QStringLiteral(", not a listed camera");
    std::map<int, QStringList> errorsByLine;  // the cameras' own settings may bring others
    for (const QJsonValue& error :
         ParseObject(checked.out).value(QStringLiteral("errors")).toArray()) {
        errorsByLine[error.toObject().value(QStringLiteral("line")).toInt()].append(
            Text(error.toObject(), "text"));
    }
    EXPECT_TRUE(errorsByLine[4].contains(inUse)) << checked.out.toStdString();
    // Probed and allowed: each takes what the other leaves.
    EXPECT_TRUE(errorsByLine[2].isEmpty()) << errorsByLine[2].join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errorsByLine[3].isEmpty()) << errorsByLine[3].join(QLatin1Char('\n')).toStdString();

    // Applied without the probe, the camera takes the recorder's address and
    // answers with it; the recorder answers for it too, so it is not verified.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("mac,label,ip,netmask,gateway\n" + macs[2].toUtf8() + ",hall," +
               kRecorderAddress.toUtf8() + ",255.255.192.0,198.18.0.1\n");
    file.close();
    const ProgramResult applied =
        Ip(InNamespace(network->ns("pc"), "velmora-cli",
                       Strings({"plan", "apply", "--no-address-check", "--format", "json",
                                "--requests", "3", "--interval-ms", "100", "--grace-ms", "800"}) +
                           QStringList{file.fileName()}));
    EXPECT_EQ(applied.exitCode, 1) << applied.err.toStdString();
    const CommandDocument document = ParseCommandDocument(applied.out);
    ASSERT_EQ(document.resultByMac.count(macs[2]), 1U) << applied.out.toStdString();
    EXPECT_EQ(Text(document.resultByMac.at(macs[2]), "status"), QStringLiteral("not verified"));
    EXPECT_EQ(Text(document.resultByMac.at(macs[2]), "detail"),
              QStringLiteral("the address answers from another device"));
    EXPECT_EQ(IpChangesHeard(), 5) << "the check sent nothing, the apply five rounds";
}

}  // namespace
}  // namespace velmora::e2e
