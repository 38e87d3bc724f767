#include "commands/command_dispatch.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <set>

#include <QAbstractItemModelTester>
#include <QTest>

#include <gtest/gtest.h>

#include "commands/command.h"
#include "commands/command_messages.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/fake_prompts.h"
#include "tests/support/sample_answer.h"
#include "tests/support/sample_sighting.h"

namespace velmora {
namespace {

MacAddress MacOf(std::uint8_t id) {
    return {0x02, 0xCA, 0, 0, 0, id};
}

SearchPacket Answer(std::uint8_t id, std::uint32_t modeFlags = 0) {
    return test::SampleAnswer(MacOf(id))
        .subOp(static_cast<std::uint8_t>(0x40 + id))  // each camera's own
        .ip({127, 0, 10, id})
        .gateway({127, 0, 10, 1})
        .netMask({255, 255, static_cast<std::uint8_t>(id), 0})
        .dns1({127, 0, 53, id})
        .httpPort(static_cast<std::uint32_t>(8000 + id))
        .modeFlags(modeFlags)
        .version("100");
}

// The window's side: a selection that follows the cameras, as a view's does.
class FakeHost final : public CommandHost {
  public:
    explicit FakeHost(CameraTableModel& model) : m_model(model) {}

    std::vector<std::size_t> SelectedRows() const override {
        std::vector<std::size_t> rows;
        for (std::size_t row = 0; row < m_model.cameras().size(); ++row) {
            if (selected.count(m_model.cameras().row(row).record.macAddress()) != 0) {
                rows.push_back(row);
            }
        }
        return rows;
    }
    void StartAction() override { ++startActions; }
    void EnableCommandButtons(bool enable) override { buttonsEnabled.push_back(enable); }
    QString FirmwarePath() const override { return path; }
    void SetFirmwarePath(const QString& text) override { path = text; }
    bool StartUpdate(const std::vector<std::size_t>& rows, const QString& file) override {
        updates.push_back({rows, file});
        return !rows.empty();
    }
    void ShowStatus(const QString& message, const QString& details) override {
        statuses.emplace_back(message, details);
    }
    bool SearchRunning() const override { return searching; }
    bool UpdateRunning() const override { return updating; }

    void Select(std::initializer_list<std::uint8_t> ids) {
        selected.clear();
        for (const std::uint8_t id : ids) {
            selected.insert(MacOf(id));
        }
    }

    std::set<MacAddress> selected;
    int startActions = 0;
    std::vector<bool> buttonsEnabled;
    QString path;
    std::vector<std::pair<std::vector<std::size_t>, QString>> updates;
    bool searching = false;
    bool updating = false;
    std::vector<std::pair<QString, QString>> statuses;

  private:
    CameraTableModel& m_model;
};

using test::FakePrompts;

// The MAC change dialog's "Apply" with NEW typed in.
std::function<std::optional<SearchPacket>(int, const SearchPacket&)> AnsweringMac(
    const MacAddress& newMac) {
    return [newMac](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setNewMacAddress(newMac);
        return std::optional(edited);
    };
}
using test::FakeLauncher;

// Time moves only when a test calls the tick handler: the period is an hour.
class DispatchTest : public testing::Test {
  protected:
    DispatchTest() {
        std::vector<SearchPacket> answers;
        for (std::uint8_t id = 1; id <= 4; ++id) {
            answers.push_back(Answer(id, id == 4 ? MODE_DHCP | MODE_AUTO_IP : 0));
        }
        model.OnPacketsReceived(answers);
        // The probe of new addresses, answered by the test: by default every
        // address is free.
        dispatch.setAddressGuard(
            [this](const std::vector<AddressMove>& moves, const std::vector<MacAddress>&) {
                guardedMoves = moves;  // read by the test only after the wait
                return guardAnswer;
            });
    }

    // An IP change sends only once the probe of its new addresses answered.
    void AwaitAddressCheck() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dispatch.checkingAddresses(); }));
    }

    // Everything sent, in order; a failing send is reported and the walk goes on.
    TransportError Send(const SearchPacket& packet) {
        sent.push_back(packet);
        events.push_back("send " + std::to_string(packet.op()));
        if (failSends > 0) {
            --failSends;
            return std::string("Send Failed");
        }
        return std::nullopt;
    }

    std::vector<SearchPacket> SentTo(std::uint8_t id) const {
        std::vector<SearchPacket> to;
        for (const SearchPacket& p : sent) {
            if (p.macAddress() == MacOf(id)) {
                to.push_back(p);
            }
        }
        return to;
    }

    // Rounds of the running job, as its timer would step them.
    void Tick(int times) {
        for (int i = 0; i < times; ++i) {
            dispatch.operation().OnTick();
        }
    }

    // The job of this kind sends its rounds.
    bool Sending(OperationKind kind) const {
        return dispatch.operation().sending() && dispatch.operation().kind() == kind;
    }

    std::vector<SearchPacket> sent;
    std::vector<std::string> events;
    int failSends = 0;
    AddressGuardResult guardAnswer;
    std::vector<AddressMove> guardedMoves;
    CameraTableModel model{false, [](const SearchPacket&, CardIndex) {}};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    FakeHost host{model};
    FakePrompts prompts;
    FakeLauncher launcher{events};
    CommandDispatch dispatch{model,    [this](const SearchPacket& p, CardIndex) { return Send(p); },
                             host,     prompts,
                             launcher, RepeatTiming{std::chrono::hours(1), 5}};
};

TEST_F(DispatchTest, CommandsThatNeedASelectionDoNothingWithout) {
    for (const Command command : {Command::kIpChange, Command::kDhcp, Command::kAutoIp,
                                  Command::kMac, Command::kWeb, Command::kDelete}) {
        dispatch.OnCommand(command);
    }
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(launcher.browserChecks, 0);
    EXPECT_TRUE(host.buttonsEnabled.empty());
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(host.startActions, 0);
}

TEST_F(DispatchTest, DhcpRepeatsFiveTimesToTheSelectionThenStartsASearch) {
    host.Select({1, 4});
    const SearchPacket unselected = model.record(1);
    prompts.select = FakePrompts::Selecting(false);  // "Apply" without touching the radio buttons
    dispatch.OnCommand(Command::kDhcp);
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("dhcp 2")});
    EXPECT_EQ(host.buttonsEnabled, std::vector<bool>{false});
    EXPECT_TRUE(Sending(OperationKind::kDhcp));
    EXPECT_TRUE(sent.empty()) << "the first batch waits for the first tick";

    Tick(5);
    EXPECT_EQ(host.startActions, 0);
    ASSERT_EQ(sent.size(), 10u);
    for (const std::uint8_t id : {std::uint8_t{1}, std::uint8_t{4}}) {
        const auto to = SentTo(id);
        ASSERT_EQ(to.size(), 5u);
        SearchPacket expected = Answer(id, id == 4 ? MODE_DHCP | MODE_AUTO_IP : 0);
        expected.setOp(PKT_DHCP);
        expected.setSubOp(1);
        expected.setModeFlag(MODE_DHCP, false);  // Auto IP stays on for camera 4
        for (const SearchPacket& p : to) {
            EXPECT_EQ(p, expected);
        }
    }
    EXPECT_EQ(model.record(1), unselected) << "unselected rows are not touched";

    Tick(1);
    EXPECT_EQ(sent.size(), 10u);
    EXPECT_EQ(host.startActions, 1);
    EXPECT_FALSE(Sending(OperationKind::kDhcp));
}

// The cameras confirmed in the dialog get every round, whatever the selection
// does meanwhile; a camera selected later gets nothing it was not asked about.
TEST_F(DispatchTest, RepeatedRequestsGoToTheCamerasConfirmed) {
    host.Select({1});
    prompts.select = FakePrompts::Selecting(true);
    dispatch.OnCommand(Command::kAutoIp);
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("auto-ip 1")});
    Tick(2);
    host.Select({2, 3});
    Tick(3);
    EXPECT_EQ(SentTo(1).size(), 5u);
    EXPECT_EQ(SentTo(2).size(), 0u);
    EXPECT_EQ(SentTo(3).size(), 0u);
    for (const SearchPacket& p : sent) {
        EXPECT_EQ(p.op(), PKT_AUTO_IP);
        EXPECT_EQ(p.subOp(), 1);
        EXPECT_TRUE(p.hasModeFlag(MODE_AUTO_IP));
    }
}

TEST_F(DispatchTest, CancelledDialogsSendNothingAndEnableTheButtons) {
    host.Select({1});
    dispatch.OnCommand(Command::kDhcp);
    dispatch.OnCommand(Command::kIpChange);
    dispatch.OnCommand(Command::kMac);
    EXPECT_EQ(prompts.asked, (QStringList{QStringLiteral("dhcp 1"), QStringLiteral("ip-change 1"),
                                          QStringLiteral("mac 1")}));
    EXPECT_EQ(host.buttonsEnabled, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(dispatch.operation().running());
    EXPECT_TRUE(events.empty()) << "no ARP flush without Apply either";
}

TEST_F(DispatchTest, IpChangeRefusesCamerasInDhcpMode) {
    host.Select({1, 2, 4});
    dispatch.OnCommand(Command::kIpChange);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Please Change DHCP Mode OFF")});
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_FALSE(Sending(OperationKind::kIpChange));
}

TEST_F(DispatchTest, IpChangeToThisPcOrTheSubnetsEdgesSendsNothingAndSaysWhy) {
    struct Case {
        Ipv4Address address;
        Ipv4Address netMask;
        const char* message;
    };
    for (const Case& c : {
             Case{{127, 0, 0, 1}, {255, 0, 0, 0}, "127.0.0.1 is an address of this PC"},
             Case{{127, 0, 20, 0},
                  {255, 255, 255, 0},
                  "127.0.20.0 is the network address of 127.0.20.0/24"},
             Case{{127, 0, 20, 255},
                  {255, 255, 255, 0},
                  "127.0.20.255 is the broadcast address of 127.0.20.0/24"},
         }) {
        SCOPED_TRACE(c.message);
        prompts.messages.clear();
        sent.clear();
        host.Select({2});
        prompts.ipChange = [&c](int, const SearchPacket& record) {
            SearchPacket edited = record;
            edited.setAddress(Ipv4Field::kNewIpAddress, c.address);
            edited.setAddress(Ipv4Field::kNetMask, c.netMask);
            return std::optional(IpChangeAnswer{edited, false});
        };
        dispatch.OnCommand(Command::kIpChange);
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].endsWith(QString::fromLatin1(c.message)))
            << prompts.messages[0].toStdString();
        EXPECT_FALSE(Sending(OperationKind::kIpChange));
        Tick(5);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(host.startActions, 0);
    }
}

TEST_F(DispatchTest, IpChangeOfOneCameraSendsTheEditedCopy) {
    host.Select({2});
    const SearchPacket stored = model.record(1);
    prompts.ipChange = [](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 20, 9});
        edited.setAddress(Ipv4Field::kGateway, {127, 0, 20, 1});
        edited.setAddress(Ipv4Field::kNetMask, {255, 255, 0, 0});
        edited.setAddress(Ipv4Field::kDns1, {127, 0, 20, 53});
        edited.setAddress(Ipv4Field::kDns2, {127, 0, 20, 54});
        return std::optional(IpChangeAnswer{edited, false});
    };
    dispatch.OnCommand(Command::kIpChange);
    AwaitAddressCheck();
    ASSERT_EQ(prompts.askedRecords.size(), 1u);
    EXPECT_EQ(prompts.askedRecords[0], stored);
    Tick(5);
    ASSERT_EQ(sent.size(), 5u);
    SearchPacket expected = prompts.ipChange(1, stored)->record;
    expected.setOp(PKT_IP_CHANGE);
    expected.setSubOp(1);
    for (const SearchPacket& p : sent) {
        EXPECT_EQ(p, expected);
        EXPECT_EQ(p.ipAddress(), (Ipv4Address{127, 0, 10, 2})) << "still names the camera";
    }
    EXPECT_EQ(model.record(1), stored) << "the row is left as it was";
    Tick(1);
    EXPECT_EQ(host.startActions, 1);
    EXPECT_FALSE(Sending(OperationKind::kIpChange));
}

// No probe can tell on loopback or another subnet; the list can.
TEST_F(DispatchTest, AnotherListedCamerasAddressIsRefusedBeforeAnyProbe) {
    host.Select({2});
    prompts.ipChange = [](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 10, 3});
        return std::optional(IpChangeAnswer{edited, false});
    };
    dispatch.OnCommand(Command::kIpChange);
    AwaitAddressCheck();
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral("02:CA:00:00:00:02: 127.0.10.3 is already used by "
                                         "02:CA:00:00:00:03, which is not in the plan")});
    EXPECT_TRUE(guardedMoves.empty()) << "refused before the probe";
    Tick(6);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(host.buttonsEnabled.back(), true);
}

// Two devices on one MAC would both take every request to it.
TEST_F(DispatchTest, ACameraTwoDevicesAnswerAsIsNeverSentTo) {
    ReceivedAnswers both;
    both.packets = {Answer(1), Answer(1)};
    both.cards = {0, 0};
    both.sources = {{127, 0, 10, 1}, {127, 0, 10, 99}};
    model.OnAnswersReceived(both, 1);
    const QString why = QStringLiteral(
        "two devices answer as 02:CA:00:00:00:01: from 127.0.10.1 and from 127.0.10.99");
    for (const Command command : {Command::kDhcp, Command::kReboot, Command::kIpChange,
                                  Command::kAutoIp, Command::kFactory}) {
        prompts.messages.clear();
        host.Select({1, 2});
        dispatch.OnCommand(command);
        EXPECT_EQ(prompts.messages, QStringList{why}) << static_cast<int>(command);
    }
    host.Select({1});
    prompts.messages.clear();
    dispatch.OnCommand(Command::kMac);
    EXPECT_EQ(prompts.messages, QStringList{why});
    Tick(6);
    EXPECT_TRUE(sent.empty());
    // UPDATE says what it always said of repeated addresses.
    host.path = QStringLiteral("/tmp/firmware.bin");
    prompts.messages.clear();
    dispatch.OnCommand(Command::kUpdate);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Please Check Same IP or MAC")});
    EXPECT_TRUE(host.updates.empty());
}

// Velmora's requests cannot reach a camera that speaks ONVIF only, and no
// camera may be moved onto the address one holds.
TEST_F(DispatchTest, AnOnvifOnlyCameraIsNeverSentToAndItsAddressIsGuarded) {
    OnvifSighting onvif = test::SampleSighting("urn:uuid:five", {127, 0, 10, 9}, MacOf(5));
    model.TakeOnvif(onvif);
    ASSERT_EQ(model.rowCount(), 5);
    const QString why = QStringLiteral(
        "02:CA:00:00:00:05: speaks ONVIF only; Velmora's commands cannot reach it yet");
    host.path = QStringLiteral("/tmp/firmware.bin");
    for (const Command command :
         {Command::kDhcp, Command::kReboot, Command::kIpChange, Command::kAutoIp, Command::kFactory,
          Command::kMac, Command::kUpdate}) {
        prompts.messages.clear();
        host.Select({5});
        dispatch.OnCommand(command);
        EXPECT_EQ(prompts.messages, QStringList{why}) << static_cast<int>(command);
    }
    Tick(6);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(host.updates.empty());

    prompts.messages.clear();
    host.Select({2});
    prompts.ipChange = [](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 10, 9});
        return std::optional(IpChangeAnswer{edited, false});
    };
    dispatch.OnCommand(Command::kIpChange);
    AwaitAddressCheck();
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral("02:CA:00:00:00:02: 127.0.10.9 is already used by "
                                         "02:CA:00:00:00:05, which is not in the plan")});
    Tick(6);
    EXPECT_TRUE(sent.empty());
}

TEST_F(DispatchTest, IpChangeOfSeveralCamerasAssignsAddressesInListOrder) {
    struct Case {
        bool continuous;
        std::vector<Ipv4Address> expected;
    };
    for (const Case& c : {Case{true, {{10, 0, 0, 254}, {10, 0, 0, 255}, {10, 0, 0, 0}}},
                          Case{false, {{10, 0, 0, 254}, {10, 0, 0, 254}, {10, 0, 0, 254}}}}) {
        sent.clear();
        host.Select({1, 2, 3});
        prompts.ipChange = [&](int, const SearchPacket& record) {
            SearchPacket edited = record;
            edited.setAddress(Ipv4Field::kNewIpAddress, {10, 0, 0, 254});
            edited.setAddress(Ipv4Field::kGateway, {10, 0, 0, 1});
            edited.setAddress(Ipv4Field::kNetMask, {255, 0, 0, 0});  // hidden, not sent
            return std::optional(IpChangeAnswer{edited, c.continuous});
        };
        dispatch.OnCommand(Command::kIpChange);
        AwaitAddressCheck();
        Tick(5);
        ASSERT_EQ(sent.size(), 15u);
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const std::uint8_t id = static_cast<std::uint8_t>(1 + i % 3);
            SearchPacket expected = Answer(id);
            expected.setOp(PKT_IP_CHANGE);
            expected.setSubOp(1);
            expected.setAddress(Ipv4Field::kNewIpAddress, c.expected[i % 3]);
            expected.setAddress(Ipv4Field::kGateway, {10, 0, 0, 1});
            EXPECT_EQ(sent[i], expected) << "request " << i << (c.continuous ? " continuous" : "");
        }
        Tick(1);
    }
    EXPECT_EQ(host.startActions, 2);
}

TEST_F(DispatchTest, AnIpChangeSendsNothingUntilTheProbeOfItsNewAddressesAnswers) {
    host.Select({1, 2});
    prompts.ipChange = [](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 40, 1});
        return std::optional(IpChangeAnswer{edited, true});
    };
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    dispatch.setAddressGuard(
        [this, answered](const std::vector<AddressMove>& moves, const std::vector<MacAddress>&) {
            answered.wait();
            guardedMoves = moves;
            return guardAnswer;
        });
    dispatch.OnCommand(Command::kIpChange);
    EXPECT_TRUE(dispatch.checkingAddresses());
    EXPECT_EQ(host.buttonsEnabled, std::vector<bool>{false});
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.back().first,
              QString::fromUtf8(kCheckingAddressesMessage.data(),
                                static_cast<qsizetype>(kCheckingAddressesMessage.size())));
    Tick(5);
    EXPECT_TRUE(sent.empty()) << "nothing goes out while the probe runs";
    dispatch.OnCommand(Command::kIpChange);  // from the menu, meanwhile
    EXPECT_EQ(prompts.askedRecords.size(), 1u) << "one IP change at a time";

    answer.set_value();
    AwaitAddressCheck();
    ASSERT_EQ(guardedMoves.size(), 2u);
    EXPECT_EQ(guardedMoves[0].camera, MacOf(1));
    EXPECT_EQ(guardedMoves[0].from, (Ipv4Address{127, 0, 10, 1}));
    EXPECT_EQ(guardedMoves[0].to, (Ipv4Address{127, 0, 40, 1}));
    EXPECT_EQ(guardedMoves[1].to, (Ipv4Address{127, 0, 40, 2}));
    Tick(5);
    EXPECT_EQ(sent.size(), 10u);
}

TEST_F(DispatchTest, AnAddressInUseIsNamedAndNothingIsSentWhileCannotTellOnlyWarns) {
    host.Select({1, 2});
    prompts.ipChange = [](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 40, 1});
        return std::optional(IpChangeAnswer{edited, true});
    };
    guardAnswer.refusals.emplace(MacKey(MacOf(2)),
                                 "127.0.40.2 is in use by 02:11:22:33:44:55, not a listed camera");
    dispatch.OnCommand(Command::kIpChange);
    AwaitAddressCheck();
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral(
                  "02:CA:00:00:00:02: 127.0.40.2 is in use by 02:11:22:33:44:55, not a listed "
                  "camera")});
    Tick(5);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(host.buttonsEnabled, (std::vector<bool>{false, true}));

    guardAnswer.refusals.clear();
    guardAnswer.warnings = {"127.0.40.1: cannot tell from this PC (it is on loopback)",
                            "127.0.40.2: cannot tell from this PC (it is on loopback)"};
    dispatch.OnCommand(Command::kIpChange);
    AwaitAddressCheck();
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.back().first,
              QStringLiteral("2 new addresses: cannot tell from this PC"));
    EXPECT_EQ(host.statuses.back().second,
              QStringLiteral("127.0.40.1: cannot tell from this PC (it is on loopback)\n"
                             "127.0.40.2: cannot tell from this PC (it is on loopback)"));
    Tick(5);
    EXPECT_EQ(sent.size(), 10u) << "a warning never holds the change back";
}

TEST_F(DispatchTest, MacChangeNeedsExactlyOneCameraAndFlushesTheCacheFirst) {
    host.Select({1, 2});
    const MacAddress newMac{0xA4, 0x6C, 0x13, 0xDF, 0xFF, 0xFF};
    prompts.macChange = AnsweringMac(newMac);
    dispatch.OnCommand(Command::kMac);
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral("MAC Change is possible just One Selected.")});
    EXPECT_TRUE(prompts.asked.empty());

    host.Select({3});
    dispatch.OnCommand(Command::kMac);
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("mac 1")});
    Tick(6);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], "arp flush");
    SearchPacket expected = Answer(3);
    expected.setNewMacAddress(newMac);
    expected.setOp(PKT_MAC_CHANGE);
    expected.setSubOp(1);
    ASSERT_EQ(sent.size(), 5u);
    for (const SearchPacket& p : sent) {
        EXPECT_EQ(p, expected);
    }
    EXPECT_EQ(host.startActions, 1);
    EXPECT_FALSE(Sending(OperationKind::kMacChange));
}

// One operation runs at a time: one confirmed while another still sends its
// rounds takes over, and the other's cameras are cancelled, never sent a
// record of the new one. A dialog cancelled meanwhile stops nothing.
TEST_F(DispatchTest, ANewOperationCancelsTheRunningOne) {
    host.Select({1});
    const MacAddress newMac{0x3C, 0xE9, 0x07, 0x28, 0x2F, 0xFF};
    prompts.macChange = AnsweringMac(newMac);
    dispatch.OnCommand(Command::kMac);
    Tick(2);

    host.Select({2});
    prompts.ipChange = nullptr;  // the dialog cancelled
    dispatch.OnCommand(Command::kIpChange);
    EXPECT_TRUE(Sending(OperationKind::kMacChange));
    Tick(1);

    prompts.ipChange = [](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 30, 1});
        return std::optional(IpChangeAnswer{edited, false});
    };
    dispatch.OnCommand(Command::kIpChange);  // from the menu, while MAC change runs
    AwaitAddressCheck();
    EXPECT_FALSE(Sending(OperationKind::kMacChange));
    Tick(6);

    std::vector<std::uint8_t> ops;
    for (const SearchPacket& p : sent) {
        ops.push_back(p.op());
        if (p.op() == PKT_MAC_CHANGE) {
            EXPECT_EQ(p.macAddress(), MacOf(1));
            EXPECT_EQ(p.newMacAddress(), newMac);
        } else {
            EXPECT_EQ(p.macAddress(), MacOf(2));
            EXPECT_EQ(p.newIpAddress(), (Ipv4Address{127, 0, 30, 1}));
        }
    }
    EXPECT_EQ(ops, (std::vector<std::uint8_t>{PKT_MAC_CHANGE, PKT_MAC_CHANGE, PKT_MAC_CHANGE,
                                              PKT_IP_CHANGE, PKT_IP_CHANGE, PKT_IP_CHANGE,
                                              PKT_IP_CHANGE, PKT_IP_CHANGE}));
    EXPECT_EQ(host.startActions, 1) << "only the operation that ran its rounds searches";
}

TEST_F(DispatchTest, RebootAndFactorySendRemoveAndStartASearch) {
    struct Case {
        Command command;
        std::uint8_t op;
    };
    for (const Case& c :
         {Case{Command::kReboot, PKT_REBOOT}, Case{Command::kFactory, PKT_FACTORY_SET}}) {
        sent.clear();
        host.startActions = 0;
        model.RemoveAllRows();
        model.OnPacketsReceived({Answer(1), Answer(2), Answer(3)});
        host.Select({1, 3});
        dispatch.OnCommand(c.command);
        ASSERT_EQ(sent.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            SearchPacket expected = Answer(i == 0 ? 1 : 3);
            expected.setOp(c.op);  // subOp stays the camera's own
            EXPECT_EQ(sent[i], expected);
        }
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.record(0).macAddress(), MacOf(2));
        EXPECT_EQ(host.startActions, 1);

        // Nothing selected: nothing sent or removed, and still the START action.
        dispatch.OnCommand(c.command);
        EXPECT_EQ(sent.size(), 2u);
        EXPECT_EQ(model.rowCount(), 1);
        EXPECT_EQ(host.startActions, 2);
    }
}

TEST_F(DispatchTest, AFailedSendIsReportedAndTheWalkGoesOn) {
    host.Select({1, 2, 3});
    failSends = 1;
    dispatch.OnCommand(Command::kReboot);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Send Failed")});
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(DispatchTest, UpdateChecksPathFirstThenRepeatedAddresses) {
    SearchPacket twin = Answer(9);
    twin.setAddress(Ipv4Field::kIpAddress, {127, 0, 10, 2});  // shows row 2's address
    model.OnPacketReceived(twin);
    host.Select({1});

    dispatch.OnCommand(Command::kUpdate);
    host.path = QStringLiteral("/tmp/fw.bin");
    dispatch.OnCommand(Command::kUpdate);
    EXPECT_EQ(prompts.messages, (QStringList{QStringLiteral(" Not Found Update File Path "),
                                             QStringLiteral("Please Check Same IP or MAC")}));
    EXPECT_TRUE(host.updates.empty());

    model.RemoveRows({4});
    dispatch.OnCommand(Command::kUpdate);
    ASSERT_EQ(host.updates.size(), 1u);
    EXPECT_EQ(host.updates[0].first, std::vector<std::size_t>{0});
    EXPECT_EQ(host.updates[0].second, QStringLiteral("/tmp/fw.bin"));
    EXPECT_EQ(dispatch.updateFilePath(), QStringLiteral("/tmp/fw.bin"));
}

TEST_F(DispatchTest, WebDeleteAndAllClear) {
    host.Select({1, 2, 3});
    dispatch.OnDoubleClick();
    EXPECT_EQ(events,
              (std::vector<std::string>{"web http://127.0.10.1:8001", "web http://127.0.10.2:8002",
                                        "web http://127.0.10.3:8003"}));
    EXPECT_EQ(launcher.browserChecks, 1) << "one question for the whole selection";
    EXPECT_TRUE(prompts.textsToCopy.isEmpty());
    host.Select({1, 3});
    dispatch.OnCommand(Command::kDelete);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.record(0).macAddress(), MacOf(2));
    EXPECT_EQ(model.record(1).macAddress(), MacOf(4));
    host.Select({});
    dispatch.OnCommand(Command::kClear);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(sent.empty());
}

// Once the desktop's opener starts, nothing tells whether a browser followed:
// without one, the operator gets the addresses to open by hand.
TEST_F(DispatchTest, WebWithoutABrowserShowsTheAddressesToCopyAndOpensNothing) {
    launcher.browserSetUp = false;
    const struct {
        std::function<void()> act;
        QString text;
    } cases[] = {
        {[this] {
             host.Select({2});
             dispatch.OnCommand(Command::kWeb);
         },
         QStringLiteral("No web browser is set up on this PC. Open this address in a browser:\n"
                        "http://127.0.10.2:8002")},
        {[this] {
             host.Select({3, 1});
             dispatch.OnDoubleClick();
         },
         QStringLiteral("No web browser is set up on this PC. Open these addresses in a browser:\n"
                        "http://127.0.10.1:8001\nhttp://127.0.10.3:8003")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        prompts.textsToCopy.clear();
        c.act();
        EXPECT_EQ(prompts.textsToCopy, QStringList{c.text});
    }
    EXPECT_EQ(launcher.browserChecks, 2);
    EXPECT_TRUE(launcher.webPages.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty())
        << "the addresses come in the box they can be copied from";
    EXPECT_TRUE(events.empty());
}

TEST_F(DispatchTest, BrowseFillsThePathOnlyWhenAFileIsChosen) {
    host.path = QStringLiteral("typed.bin");
    dispatch.OnBrowseButton();
    EXPECT_EQ(host.path, QStringLiteral("typed.bin"));
    prompts.fileToPick = QStringLiteral("/home/op/fw.bin");
    dispatch.OnBrowseButton();
    EXPECT_EQ(host.path, QStringLiteral("/home/op/fw.bin"));
}

TEST_F(DispatchTest, MenuEntriesRunTheButtonsCode) {
    host.Select({2, 3});
    prompts.menuChoice = FakePrompts::Choosing(Command::kReboot);
    dispatch.OnRightClick();
    ASSERT_EQ(prompts.menus.size(), 1u);
    EXPECT_EQ(prompts.menus.back().size(), 5u);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(host.startActions, 1);

    host.Select({1});
    prompts.menuChoice = FakePrompts::Choosing(Command::kUpdate);
    dispatch.OnRightClick();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral(" Not Found Update File Path ")});
    EXPECT_EQ(sent.size(), 2u) << "no factory set";

    prompts.menuChoice = FakePrompts::Choosing(Command::kIpChange);
    prompts.ipChange = [](int, const SearchPacket& record) {
        return std::optional(IpChangeAnswer{record, false});
    };
    dispatch.OnRightClick();
    AwaitAddressCheck();
    EXPECT_TRUE(Sending(OperationKind::kIpChange));

    // Not offered in normal mode, so not run.
    prompts.menuChoice = FakePrompts::Choosing(Command::kAutoIp);
    prompts.select = FakePrompts::Selecting(true);
    dispatch.OnRightClick();
    EXPECT_FALSE(Sending(OperationKind::kAutoIp));

    host.Select({});
    prompts.menuChoice = FakePrompts::Choosing(Command::kClear);
    dispatch.OnRightClick();
    EXPECT_EQ(prompts.menus.back(), (std::vector<MenuEntry>{{Command::kClear, "Clear"}}));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DispatchTest, NoMenuDuringASearchOrAnUpdate) {
    host.Select({1});
    prompts.menuChoice = FakePrompts::Choosing(Command::kDelete);
    host.searching = true;
    dispatch.OnRightClick();
    host.searching = false;
    host.updating = true;
    dispatch.OnRightClick();
    EXPECT_TRUE(prompts.menus.empty());
    EXPECT_EQ(model.rowCount(), 4);
}

}  // namespace
}  // namespace velmora
