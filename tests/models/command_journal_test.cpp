// The journal lines of the window's and the command line's commands: one per
// camera when the command is decided, however many rounds repeat it.
#include <set>

#include <QTest>

#include <gtest/gtest.h>

#include "cameras/camera_columns.h"
#include "commands/command_dispatch.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/fake_prompts.h"

namespace velmora {
namespace {

MacAddress MacOf(std::uint8_t id) {
    return {0x02, 0xCB, 0, 0, 0, id};
}

SearchPacket Answer(std::uint8_t id) {
    SearchPacket p = SearchPacket::MakeSearchRequest(0);
    p.setOp(PKT_ANSWER);
    p.setMacAddress(MacOf(id));
    p.setAddress(Ipv4Field::kIpAddress, {127, 0, 10, id});
    p.setAddress(Ipv4Field::kGateway, {127, 0, 10, 1});
    p.setAddress(Ipv4Field::kNetMask, {255, 255, 255, 0});
    return p;
}

class AllSelected final : public CommandHost {
  public:
    explicit AllSelected(const CameraTableModel& model) : m_model(model) {}
    std::vector<std::size_t> SelectedRows() const override {
        std::vector<std::size_t> rows(m_model.cameras().size());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            rows[row] = row;
        }
        return rows;
    }
    void StartAction() override {}
    void EnableCommandButtons(bool) override {}
    QString FirmwarePath() const override { return {}; }
    void SetFirmwarePath(const QString&) override {}
    bool StartUpdate(const std::vector<std::size_t>&, const QString&) override { return false; }
    bool SearchRunning() const override { return false; }
    bool UpdateRunning() const override { return false; }

  private:
    const CameraTableModel& m_model;
};

// Every dialog answered with "Apply": a new address, ON, a new MAC.
test::FakePrompts Answering() {
    test::FakePrompts prompts;
    prompts.ipChange = [](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 20, 7});
        return std::optional(IpChangeAnswer{edited, true});
    };
    prompts.select = test::FakePrompts::Selecting(true);
    prompts.macChange = [](int, const SearchPacket& record) {
        SearchPacket edited = record;
        edited.setNewMacAddress(MacOf(0x99));
        return std::optional(edited);
    };
    return prompts;
}

TEST(CommandJournal, OneLinePerCameraPerCommandNotPerRound) {
    struct Case {
        Command command;
        bool repeated;  // false: sent at once
        std::size_t cameras;
        const char* name;
        JournalSettings firstAsked;
        JournalSettings secondAsked;
    };
    const Case cases[] = {
        {Command::kIpChange,
         true,
         2,
         "ip_change",
         {{"ip", "127.0.20.7"}, {"gateway", "127.0.10.1"}},
         {{"ip", "127.0.20.8"}, {"gateway", "127.0.10.1"}}},
        {Command::kDhcp, true, 2, "dhcp", {{"dhcp", "on"}}, {{"dhcp", "on"}}},
        {Command::kAutoIp, true, 2, "auto_ip", {{"auto_ip", "on"}}, {{"auto_ip", "on"}}},
        {Command::kReboot, false, 2, "reboot", {}, {}},
        {Command::kFactory, false, 2, "factory_set", {}, {}},
        {Command::kMac, true, 1, "mac_change", {{"mac", FormatMacColumn(MacOf(0x99))}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraTableModel model{false, [](const SearchPacket&, CardIndex) {}};
        std::vector<SearchPacket> answers;
        for (std::uint8_t id = 1; id <= c.cameras; ++id) {
            answers.push_back(Answer(id));
        }
        model.OnPacketsReceived(answers);
        AllSelected host(model);
        test::FakePrompts prompts = Answering();
        test::FakeLauncher launcher;
        std::size_t sends = 0;
        CommandDispatch dispatch(
            model,
            [&sends](const SearchPacket&, CardIndex) -> TransportError {
                ++sends;
                return std::nullopt;
            },
            host, prompts, launcher, RepeatTiming{std::chrono::hours(1), 5});
        std::vector<JournalEntry> lines;
        dispatch.setJournal([&lines](const JournalEntry& entry) { lines.push_back(entry); });

        dispatch.OnCommand(c.command);
        // An IP change goes out once its new addresses are probed.
        ASSERT_TRUE(QTest::qWaitFor([&dispatch] { return !dispatch.checkingAddresses(); }));
        for (int round = 0; round < 6 && c.repeated; ++round) {
            dispatch.operation().OnTick();
        }
        EXPECT_GE(sends, c.repeated ? 5 * c.cameras : c.cameras) << "the rounds went out";
        ASSERT_EQ(lines.size(), c.cameras);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k].command, c.name);
            EXPECT_EQ(lines[k].mac, FormatMacColumn(MacOf(static_cast<std::uint8_t>(k + 1))));
            EXPECT_EQ(lines[k].asked, k == 0 ? c.firstAsked : c.secondAsked);
            EXPECT_TRUE(lines[k].result.empty()) << "no verdict before the search";
        }
    }
}

}  // namespace
}  // namespace velmora
