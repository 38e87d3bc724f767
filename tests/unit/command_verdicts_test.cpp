#include "verify/command_verdicts.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

using std::chrono::milliseconds;

constexpr MacAddress kMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr MacAddress kNewMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x66};

// One answer of a test's story: its run time, when it came, in which search
// round, and whether it came in the 231-byte form that has no run time.
struct Seen {
    std::uint32_t runTime = 0;
    std::int64_t ms = 0;
    std::uint64_t round = 0;
    bool shortForm = false;
    const char* version = "4.1.9";
};

SearchPacket Received(const SearchPacket& answer, bool shortForm) {
    if (!shortForm) {
        return answer;
    }
    return *SearchPacket::FromDatagram(answer.span().first(kShortPacketSize));
}

std::vector<Sighting> Story(const std::vector<Seen>& story, const SearchPacket& base) {
    std::vector<Sighting> sightings;
    for (const Seen& s : story) {
        SearchPacket answer = base;
        answer.setRunTime(s.runTime);
        answer.setFirmwareVersion(s.version);
        sightings.push_back({Received(answer, s.shortForm), milliseconds(s.ms), s.round});
    }
    return sightings;
}

std::vector<Sighting> Story(const std::vector<Seen>& story) {
    return Story(story, test::SampleAnswer(kMac).ip({10, 0, 0, 5}));
}

TEST(CommandVerdicts, ShortAnswerCarriesNoRunTimeWhateverItsBytes) {
    // The judges rely on this: padding that reads 0 would otherwise pass for a fresh restart.
    const std::vector<Sighting> sightings = Story({{0, 4000, 1, true}});
    EXPECT_FALSE(sightings[0].answer.carriesRunTime());
    EXPECT_EQ(sightings[0].answer.runTime(), 0U);
}

struct RestartCase {
    const char* name;
    std::vector<Seen> story;
    OutcomeStatus status;
    const char* detail;
    bool settled;
};

constexpr const char* kNotShown = "restart not shown: its answers carry no run time";
constexpr const char* kZeroShown = "restart not shown: its answers carry run time 0";

TEST(CommandVerdicts, RebootIsJudgedFromEveryAnswer) {
    const RestartCase cases[] = {
        {"restarted", {{2, 3000, 1}}, OutcomeStatus::kVerified, "restarted: run time 2 s", true},
        {"run time equal to the wait",
         {{5, 5000, 1}},
         OutcomeStatus::kVerified,
         "restarted: run time 5 s",
         true},
        // 0 is what the whole record says when it has no run time: never a
        // restart, and the searches go on for one of at least 1 s.
        {"run time 0, asked at once", {{0, 0, 1}}, OutcomeStatus::kNotVerified, kZeroShown, false},
        {"run time 0 in every round",
         {{0, 3000, 1}, {0, 5000, 2}, {0, 7000, 3}, {0, 9000, 4}},
         OutcomeStatus::kNotVerified,
         kZeroShown,
         false},
        {"run time 0, then 1 s",
         {{0, 300, 1}, {1, 1500, 2}},
         OutcomeStatus::kVerified,
         "restarted: run time 1 s",
         true},
        {"one second too old",
         {{6, 5999, 1}},
         OutcomeStatus::kNotVerified,
         "did not restart: still answers with run time 6 s",
         false},
        {"answered once while going down, then restarted",
         {{1000, 500, 1}, {3, 8000, 4}},
         OutcomeStatus::kVerified,
         "restarted: run time 3 s",
         true},
        {"a late old answer after the restart",
         {{3, 8000, 4}, {1000, 8100, 4}},
         OutcomeStatus::kVerified,
         "restarted: run time 3 s",
         true},
        {"old run time, one round",
         {{1000, 500, 1}},
         OutcomeStatus::kNotVerified,
         "did not restart: still answers with run time 1000 s",
         false},
        {"old run time, two rounds",
         {{1000, 500, 1}, {1002, 2500, 2}},
         OutcomeStatus::kNotVerified,
         "did not restart: still answers with run time 1002 s",
         false},
        {"old run time, three rounds",
         {{1000, 500, 1}, {1002, 2500, 2}, {1004, 4500, 3}},
         OutcomeStatus::kNotVerified,
         "did not restart: still answers with run time 1004 s",
         true},
        {"old run time, three answers of one round",
         {{1000, 500, 0}, {1000, 700, 0}, {1001, 900, 0}},
         OutcomeStatus::kNotVerified,
         "did not restart: still answers with run time 1001 s",
         false},
        {"old run time twice in one round, then a third round",
         {{1000, 500, 1}, {1000, 600, 1}, {1002, 2500, 2}, {1004, 4500, 4}},
         OutcomeStatus::kNotVerified,
         "did not restart: still answers with run time 1004 s",
         true},
        {"231-byte answers only",
         {{0, 4000, 1, true}, {0, 6000, 2, true}},
         OutcomeStatus::kNotVerified,
         kNotShown,
         true},
        // A camera whose new firmware answers in the short form: its last answer is what it
        // is now, and that cannot show a restart either way.
        {"old run time, then 231-byte answers",
         {{1000, 500, 1}, {0, 9000, 5, true}},
         OutcomeStatus::kNotVerified,
         kNotShown,
         true},
    };
    for (const RestartCase& c : cases) {
        const std::vector<Sighting> sightings = Story(c.story);
        const RestartJudgement judged = JudgeReboot(sightings, milliseconds(60000));
        EXPECT_EQ(judged.outcome.status, c.status) << c.name;
        EXPECT_EQ(judged.outcome.detail, c.detail) << c.name;
        EXPECT_EQ(judged.settled, c.settled) << c.name;
    }
}

TEST(CommandVerdicts, SilenceIsNotBackAndStillOpen) {
    const RestartJudgement reboot = JudgeReboot({}, milliseconds(12000));
    EXPECT_EQ(reboot.outcome, (Outcome{OutcomeStatus::kNotBack, "no answer within 12000 ms"}));
    EXPECT_FALSE(reboot.settled);

    const RestartJudgement update = JudgeUpdate("4.1.9", {}, milliseconds(90000));
    EXPECT_EQ(update.outcome, (Outcome{OutcomeStatus::kNotBack, "no answer within 90000 ms"}));
    EXPECT_FALSE(update.settled);

    const RestartJudgement reset =
        JudgeFactoryReset(test::SampleAnswer(kMac), {}, milliseconds(30000));
    EXPECT_EQ(reset.outcome, (Outcome{OutcomeStatus::kNotBack, "no answer within 30000 ms"}));
    EXPECT_FALSE(reset.settled);
}

TEST(CommandVerdicts, UpdateNeedsARestartAndAChangedVersion) {
    const RestartCase cases[] = {
        {"restarted with the new version",
         {{4, 9000, 3, false, "4.1.10"}},
         OutcomeStatus::kVerified,
         "4.1.9 -> 4.1.10",
         true},
        {"old answer first, then restarted with the new version",
         {{1000, 500, 1, false, "4.1.9"}, {4, 9000, 5, false, "4.1.10"}},
         OutcomeStatus::kVerified,
         "4.1.9 -> 4.1.10",
         true},
        {"restarted with the old version",
         {{4, 9000, 3, false, "4.1.9"}},
         OutcomeStatus::kNotVerified,
         "restarted, version unchanged 4.1.9",
         true},
        {"changed version, no run time",
         {{0, 9000, 3, true, "4.1.10"}},
         OutcomeStatus::kNotVerified,
         "4.1.9 -> 4.1.10, restart not shown: its answers carry no run time",
         true},
        {"same version, no run time",
         {{0, 9000, 3, true, "4.1.9"}},
         OutcomeStatus::kNotVerified,
         kNotShown,
         true},
        {"changed version, run time 0",
         {{0, 9000, 3, false, "4.1.10"}},
         OutcomeStatus::kNotVerified,
         "4.1.9 -> 4.1.10, restart not shown: its answers carry run time 0",
         false},
        {"changed version, run time 0 then 2 s",
         {{0, 9000, 3, false, "4.1.10"}, {2, 11000, 4, false, "4.1.10"}},
         OutcomeStatus::kVerified,
         "4.1.9 -> 4.1.10",
         true},
        // The run time reaches back before the request: a new version text does not
        // make up for a camera that never went down.
        {"changed version, old run time",
         {{1000, 500, 1, false, "4.1.10"}},
         OutcomeStatus::kNotVerified,
         "did not restart: still answers with run time 1000 s",
         false},
        {"old run time for three rounds",
         {{1000, 500, 1}, {1002, 2500, 2}, {1004, 4500, 3}},
         OutcomeStatus::kNotVerified,
         "did not restart: still answers with run time 1004 s",
         true},
    };
    for (const RestartCase& c : cases) {
        const std::vector<Sighting> sightings = Story(c.story);
        const RestartJudgement judged = JudgeUpdate("4.1.9", sightings, milliseconds(60000));
        EXPECT_EQ(judged.outcome.status, c.status) << c.name;
        EXPECT_EQ(judged.outcome.detail, c.detail) << c.name;
        EXPECT_EQ(judged.settled, c.settled) << c.name;
    }
}

SearchPacket ConfiguredCamera() {
    return test::SampleAnswer(kMac)
        .ip({10, 0, 0, 5})
        .netMask({255, 255, 255, 0})
        .gateway({10, 0, 0, 1})
        .dns1({10, 0, 0, 2})
        .dns2({10, 0, 0, 3})
        .modeFlags(0);
}

TEST(CommandVerdicts, FactoryResetNamesTheSettingsItCameBackWith) {
    const SearchPacket before = ConfiguredCamera();
    const SearchPacket factory = test::SampleAnswer(kMac)
                                     .ip({192, 168, 0, 10})
                                     .netMask({255, 255, 255, 0})
                                     .modeFlags(MODE_DHCP);
    const RestartJudgement changed = JudgeFactoryReset(
        before, Story({{1000, 400, 1}, {2, 7000, 4}}, factory), milliseconds(60000));
    EXPECT_EQ(changed.outcome, (Outcome{OutcomeStatus::kVerified,
                                        "restarted: run time 2 s; now 192.168.0.10, DHCP ON"}));
    EXPECT_TRUE(changed.settled);

    const RestartJudgement unchanged =
        JudgeFactoryReset(before, Story({{2, 7000, 4}}, before), milliseconds(60000));
    EXPECT_EQ(unchanged.outcome.status, OutcomeStatus::kVerified);
    EXPECT_TRUE(unchanged.settled);
    EXPECT_EQ(unchanged.outcome.detail.rfind("restarted: run time 2 s; now 10.0.0.5, DHCP OFF", 0),
              0U)
        << unchanged.outcome.detail;
    EXPECT_NE(unchanged.outcome.detail.find("unchanged"), std::string::npos)
        << unchanged.outcome.detail;

    // Address and DHCP the same, but the rest was reset: not what an ignored request shows.
    SearchPacket otherwise = before;
    otherwise.setAddress(Ipv4Field::kGateway, {0, 0, 0, 0});
    const RestartJudgement gatewayReset =
        JudgeFactoryReset(before, Story({{2, 7000, 4}}, otherwise), milliseconds(60000));
    EXPECT_EQ(gatewayReset.outcome, (Outcome{OutcomeStatus::kVerified,
                                             "restarted: run time 2 s; now 10.0.0.5, DHCP OFF"}));

    const RestartJudgement notShown =
        JudgeFactoryReset(before, Story({{0, 7000, 4, true}}, factory), milliseconds(60000));
    EXPECT_EQ(notShown.outcome, (Outcome{OutcomeStatus::kNotVerified, kNotShown}));
    EXPECT_TRUE(notShown.settled);
}

std::set<std::string> Lines(const std::string& differences) {
    std::set<std::string> lines;
    std::size_t start = 0;
    while (start <= differences.size()) {
        const std::size_t end = differences.find("; ", start);
        lines.insert(differences.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    return lines;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One asked field; designated initializers would trip the missing-initializer warning.
template <class T>
AskedSettings Asking(std::optional<T> AskedSettings::*field, T value) {
    AskedSettings asked;
    asked.*field = value;
    return asked;
}

TEST(CommandVerdicts, SettingsDifferencesNameEveryFieldKind) {
    const SearchPacket record = ConfiguredCamera();
    struct Case {
        AskedSettings asked;
        const char* expected;  // the whole line, or its tail after the field's name
    } cases[] = {
        {Asking(&AskedSettings::ip, Ipv4Address{10, 0, 0, 9}), "ip is 10.0.0.5, asked 10.0.0.9"},
        {Asking(&AskedSettings::netMask, Ipv4Address{255, 255, 0, 0}),
         " is 255.255.255.0, asked 255.255.0.0"},
        {Asking(&AskedSettings::gateway, Ipv4Address{10, 0, 0, 254}),
         " is 10.0.0.1, asked 10.0.0.254"},
        {Asking(&AskedSettings::dns1, Ipv4Address{8, 8, 8, 8}), " is 10.0.0.2, asked 8.8.8.8"},
        {Asking(&AskedSettings::dns2, Ipv4Address{8, 8, 4, 4}), " is 10.0.0.3, asked 8.8.4.4"},
        {Asking(&AskedSettings::dhcp, true), "DHCP is OFF, asked ON"},
        {Asking(&AskedSettings::autoIp, true), "Auto IP is OFF, asked ON"},
    };
    for (const Case& c : cases) {
        const std::string differences = SettingsDifferences(c.asked, record);
        EXPECT_TRUE(EndsWith(differences, c.expected)) << differences;
        EXPECT_EQ(differences.find("; "), std::string::npos) << differences;
    }

    SearchPacket dhcpOn = record;
    dhcpOn.setModeFlag(MODE_DHCP, true);
    EXPECT_EQ(SettingsDifferences(Asking(&AskedSettings::dhcp, false), dhcpOn),
              "DHCP is ON, asked OFF");

    AskedSettings two = Asking(&AskedSettings::ip, Ipv4Address{10, 0, 0, 9});
    two.dhcp = true;
    EXPECT_EQ(Lines(SettingsDifferences(two, record)),
              (std::set<std::string>{"ip is 10.0.0.5, asked 10.0.0.9", "DHCP is OFF, asked ON"}));

    AskedSettings matching;
    matching.ip = Ipv4Address{10, 0, 0, 5};
    matching.netMask = Ipv4Address{255, 255, 255, 0};
    matching.gateway = Ipv4Address{10, 0, 0, 1};
    matching.dns1 = Ipv4Address{10, 0, 0, 2};
    matching.dns2 = Ipv4Address{10, 0, 0, 3};
    matching.dhcp = false;
    matching.autoIp = false;
    EXPECT_EQ(SettingsDifferences(matching, record), "");
    // What was not asked is not compared, however it differs.
    EXPECT_EQ(SettingsDifferences(Asking(&AskedSettings::ip, Ipv4Address{10, 0, 0, 5}),
                                  test::SampleAnswer(kMac).ip({10, 0, 0, 5}).modeFlags(MODE_DHCP)),
              "");
}

TEST(CommandVerdicts, SettingsAreJudgedByTheLastAnswer) {
    const AskedSettings asked = Asking(&AskedSettings::ip, Ipv4Address{10, 0, 0, 9});
    const SearchPacket oldAddress = test::SampleAnswer(kMac).ip({10, 0, 0, 5});
    const SearchPacket newAddress = test::SampleAnswer(kMac).ip({10, 0, 0, 9});
    const std::vector<Sighting> settled = {{oldAddress, milliseconds(100), 1},
                                           {newAddress, milliseconds(2100), 2}};
    EXPECT_EQ(JudgeSettings(asked, settled), (Outcome{OutcomeStatus::kVerified, "as asked"}));

    const std::vector<Sighting> wentBack = {{newAddress, milliseconds(100), 1},
                                            {oldAddress, milliseconds(2100), 2}};
    EXPECT_EQ(JudgeSettings(asked, wentBack),
              (Outcome{OutcomeStatus::kNotVerified, "ip is 10.0.0.5, asked 10.0.0.9"}));

    // The short form carries every setting; only its run time is missing.
    const std::vector<Sighting> shortForm = {{Received(newAddress, true), milliseconds(100), 1}};
    EXPECT_EQ(JudgeSettings(asked, shortForm), (Outcome{OutcomeStatus::kVerified, "as asked"}));

    EXPECT_EQ(JudgeSettings(asked, {}),
              (Outcome{OutcomeStatus::kMissing, "no answer after the request"}));
}

TEST(CommandVerdicts, MacChangeIsProvenByTheNewMac) {
    const std::vector<Sighting> byNew = {{test::SampleAnswer(kNewMac), milliseconds(900), 1}};
    const std::vector<Sighting> byOld = {{test::SampleAnswer(kMac), milliseconds(400), 1}};

    EXPECT_EQ(JudgeMacChange(kNewMac, byNew, {}),
              (Outcome{OutcomeStatus::kVerified, "answers as 00:11:22:33:44:66"}));
    // The old MAC's answer may have been sent before the change took.
    EXPECT_EQ(JudgeMacChange(kNewMac, byNew, byOld),
              (Outcome{OutcomeStatus::kVerified, "answers as 00:11:22:33:44:66"}));
    EXPECT_EQ(JudgeMacChange(kNewMac, {}, byOld),
              (Outcome{OutcomeStatus::kNotVerified, "still answers as 00:11:22:33:44:55"}));
    EXPECT_EQ(JudgeMacChange(kNewMac, {}, {}).status, OutcomeStatus::kMissing);
}

TEST(CommandVerdicts, StatusTextsAndTheTablesCellSayEachOutcomeInWords) {
    const struct {
        OutcomeStatus status;
        const char* text;
        const char* cell;
    } cases[] = {
        {OutcomeStatus::kVerified, "verified", "OK"},
        {OutcomeStatus::kNotVerified, "not verified", "not verified"},
        {OutcomeStatus::kNotBack, "not back", "not back"},
        {OutcomeStatus::kFailed, "failed", "failed"},
        {OutcomeStatus::kRefused, "refused", "refused"},
        {OutcomeStatus::kSkipped, "skipped", "skipped"},
        {OutcomeStatus::kMissing, "missing", "missing"},
        {OutcomeStatus::kCancelled, "cancelled", "cancelled"},
        {OutcomeStatus::kFinished, "finished", "finished"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutcomeStatusText(c.status), c.text);
        EXPECT_EQ(OutcomeCellText(c.status), c.cell);
    }
}

}  // namespace
}  // namespace velmora
