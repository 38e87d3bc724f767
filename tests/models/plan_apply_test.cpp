#include "plan/plan_apply.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket Camera(std::uint16_t number, std::uint32_t flags) {
    return test::SampleAnswer({0xAA, 0xBB, 0xCC, 0, static_cast<std::uint8_t>(number >> 8),
                               static_cast<std::uint8_t>(number)})
        .ip({10, 1, static_cast<std::uint8_t>(number / 200),
             static_cast<std::uint8_t>(number % 200 + 2)})
        .netMask({255, 255, 0, 0})
        .modeFlags(flags);
}

// Must split the number just as Camera does, since plan rows are matched to listed cameras by this
// text.
std::string Mac(std::uint16_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "AA:BB:CC:00:%02X:%02X", number >> 8, number & 0xFF);
    return text;
}

// Uses EXPECT because ASSERT returns without a value and so does not compile in a function that
// returns one.
PlanCheck Checked(const std::string& csv, const std::vector<SearchPacket>& listed) {
    const PlanReadResult read = ReadPlan(csv);
    EXPECT_FALSE(read.failure);
    return CheckPlan(read.plan, listed, {});
}

struct ApplyFixture : testing::Test {
    struct Sent {
        int round;
        SearchPacket request;
    };
    std::vector<Sent> sent;
    std::vector<JournalEntry> journal;
    PlanApply apply{[this](const SearchPacket& request, CardIndex) -> TransportError {
                        sent.push_back({apply.roundsSent(), request});
                        return std::nullopt;
                    },
                    [this](const JournalEntry& entry) { journal.push_back(entry); }};

    // 1: DHCP on, planned static; 2: Auto-IP on, planned DHCP on and Auto-IP
    // off; 3: planned as it is; 4: not listed.
    std::vector<SearchPacket> listed = {Camera(1, MODE_DHCP), Camera(2, MODE_AUTO_IP),
                                        Camera(3, 0)};
    // An empty cell asks for no change. Camera 1 therefore needs two requests, DHCP off and the
    // address change, and camera 2 also two, Auto-IP off and DHCP on, while 3 and 4 need none.
    std::string plan = "mac,label,ip,gateway,dhcp,auto_ip\n" + Mac(1) +
                       ",Gate,10.1.9.9,10.1.0.1,off,\n" + Mac(2) + ",,,,on,off\n" + Mac(3) +
                       ",,10.1.0.5,,,\n" + Mac(4) + ",Spare,,,,\n";
};

TEST_F(ApplyFixture, EveryRoundSendsEachCamerasRequestsInOrderThenSignalsOnce) {
    const PlanCheck check = Checked(plan, listed);
    ASSERT_FALSE(check.hasErrors()) << FormatPlanIssue(check.errors[0]);
    QSignalSpy done(&apply, &PlanApply::sent);
    ASSERT_TRUE(apply.Start(check));
    EXPECT_TRUE(sent.empty()) << "requests go out on the ticks";
    EXPECT_EQ(apply.camerasToChange(), 2u);
    EXPECT_EQ(apply.requestsPerRound(), 4u);

    for (int tick = 1; tick <= 5; ++tick) {
        EXPECT_EQ(done.count(), 0);
        apply.OnTick();
    }
    EXPECT_EQ(done.count(), 0) << "the search follows one interval after the last round";
    apply.OnTick();
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(apply.sending());
    apply.OnTick();
    ASSERT_EQ(sent.size(), 20u) << "five rounds and no more";

    const std::vector<std::uint8_t> roundOps = {PKT_DHCP, PKT_IP_CHANGE, PKT_AUTO_IP, PKT_DHCP};
    for (std::size_t k = 0; k < sent.size(); ++k) {
        EXPECT_EQ(sent[k].round, static_cast<int>(k / 4));
        EXPECT_EQ(sent[k].request.op(), roundOps[k % 4]) << k;
    }
    EXPECT_FALSE(sent[0].request.hasModeFlag(MODE_DHCP)) << "DHCP off first";
    EXPECT_EQ(sent[1].request.newIpAddress(), (Ipv4Address{10, 1, 9, 9}));
    EXPECT_EQ(sent[1].request.macAddress(), listed[0].macAddress());
    EXPECT_TRUE(sent[3].request.hasModeFlag(MODE_DHCP)) << "DHCP on last";
    EXPECT_FALSE(sent[3].request.hasModeFlag(MODE_AUTO_IP));

    ASSERT_EQ(journal.size(), 2u) << "one line per camera that changes";
    EXPECT_EQ(journal[0].command, "plan_apply");
    EXPECT_EQ(journal[0].mac, Mac(1));
    EXPECT_EQ(journal[0].label, "Gate");
    EXPECT_EQ(journal[0].before.at("dhcp"), "on");
    EXPECT_EQ(journal[0].asked,
              (JournalSettings{{"ip", "10.1.9.9"}, {"gateway", "10.1.0.1"}, {"dhcp", "off"}}));
}

TEST_F(ApplyFixture, VerificationJudgesEachPlannedCameraByMacAndJournalsIt) {
    ASSERT_TRUE(apply.Start(Checked(plan, listed)));
    for (int tick = 0; tick < 5; ++tick) {
        apply.OnTick();
    }
    // Drops the two entries written for the requests, so that only the results remain to be
    // counted.
    journal.clear();
    SearchPacket took = listed[0];
    took.setAddress(Ipv4Field::kIpAddress, {10, 1, 9, 9});
    took.setAddress(Ipv4Field::kGateway, {10, 1, 0, 1});
    took.setModeFlags(0);
    // The order differs from the plan on purpose: camera 1 comes last and with a new address, so
    // only its MAC can identify it. The verdicts still follow the plan's order.
    const std::vector<SearchPacket> found = {listed[2], listed[1], took};  // 2 ignored its requests
    const std::vector<PlanVerdict> verdicts = apply.Verify(found);
    ASSERT_EQ(verdicts.size(), 4u);
    std::vector<std::string> statuses;
    for (const PlanVerdict& verdict : verdicts) {
        statuses.emplace_back(OutcomeStatusText(verdict.outcome.status));
    }
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"verified", "not verified", "verified", "missing"}));
    EXPECT_EQ(verdicts[1].outcome.detail, "DHCP is OFF, asked ON; Auto IP is ON, asked OFF");
    // Cameras 3 (as planned) and 4 (not found) were sent nothing: no result line.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].mac, Mac(1));
    EXPECT_EQ(journal[0].result, "verified");
    EXPECT_EQ(journal[1].mac, Mac(2));
    EXPECT_EQ(journal[1].result, "not verified");
}

// A camera at its planned address while another listed camera answers from
// it: two devices on one address, which ARP cannot tell here.
TEST_F(ApplyFixture, ACameraSharingItsPlannedAddressWithAnotherListedOneIsNotVerified) {
    CameraDirectory cameras;
    apply.setListedCameras(cameras);
    ASSERT_TRUE(apply.Start(Checked(plan, listed)));
    for (int tick = 0; tick < 5; ++tick) {
        apply.OnTick();
    }
    SearchPacket took = listed[0];
    took.setAddress(Ipv4Field::kIpAddress, {10, 1, 9, 9});
    took.setAddress(Ipv4Field::kGateway, {10, 1, 0, 1});
    took.setModeFlags(0);
    SearchPacket stranger = Camera(7, 0);
    stranger.setAddress(Ipv4Field::kIpAddress, {10, 1, 9, 9});
    const std::vector<SearchPacket> found = {listed[2], listed[1], took, stranger};
    for (const SearchPacket& answer : found) {
        cameras.Take({answer});
    }
    const std::vector<PlanVerdict> verdicts = apply.Verify(found);
    ASSERT_EQ(verdicts.size(), 4u);
    EXPECT_EQ(verdicts[0].outcome.status, OutcomeStatus::kNotVerified);
    EXPECT_EQ(verdicts[0].outcome.detail,
              "the address answers from another listed camera AA:BB:CC:00:00:07");
    EXPECT_EQ(verdicts[2].outcome.status, OutcomeStatus::kVerified) << "kept its own address";
}

TEST_F(ApplyFixture, APlanThatChangesNothingSendsAndJournalsNothing) {
    const PlanCheck check = Checked("mac,ip\n" + Mac(3) + ",10.1.0.5\n", listed);
    ASSERT_TRUE(check.changesNothing());
    // Must be attached before Start, which emits sent itself when there is nothing to send.
    QSignalSpy done(&apply, &PlanApply::sent);
    ASSERT_TRUE(apply.Start(check));
    EXPECT_EQ(apply.camerasToChange(), 0u);
    EXPECT_EQ(done.count(), 1) << "nothing to wait for";
    const std::vector<PlanVerdict> verdicts = apply.Verify(listed);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_TRUE(verdicts[0].outcome.verified());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(journal.empty());
}

TEST_F(ApplyFixture, RefusesAPlanWithErrorsSendingAndJournalingNothing) {
    // The added row names camera 1 a second time, which makes the plan an error as a whole.
    const PlanCheck check = Checked(plan + Mac(1) + ",,,,,\n", listed);
    ASSERT_TRUE(check.hasErrors());
    QSignalSpy done(&apply, &PlanApply::sent);
    EXPECT_FALSE(apply.Start(check));
    apply.OnTick();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(done.count(), 0);
}

TEST_F(ApplyFixture, AThousandCamerasTakeTheSameFiveRoundsAsOne) {
    std::vector<SearchPacket> many;
    std::string csv = "mac,ip\n";
    for (std::uint16_t k = 1; k <= 1000; ++k) {
        many.push_back(Camera(k, 0));
        char address[32];
        std::snprintf(address, sizeof address, "10.1.%d.%d", 100 + k / 200, k % 200 + 2);
        csv += Mac(k) + "," + address + "\n";
    }
    const PlanCheck check = Checked(csv, many);
    ASSERT_FALSE(check.hasErrors()) << FormatPlanIssue(check.errors[0]);
    QSignalSpy done(&apply, &PlanApply::sent);
    ASSERT_TRUE(apply.Start(check));
    for (int tick = 0; tick < 6; ++tick) {
        apply.OnTick();
    }
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(sent.size(), 5000u);
    EXPECT_EQ(sent.back().round, 4);
    EXPECT_EQ(sent[999].round, 0) << "every camera in the first round";
}

TEST_F(ApplyFixture, TheTimerDrivesTheRounds) {
    PlanApply timed(
        [this](const SearchPacket& request, CardIndex) -> TransportError {
            sent.push_back({0, request});
            return std::string("no route");
        },
        {}, {5, std::chrono::milliseconds(1)});
    QSignalSpy done(&timed, &PlanApply::sent);
    ASSERT_TRUE(timed.Start(Checked(plan, listed)));
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(timed.roundsSent(), 5);
    EXPECT_EQ(sent.size(), 20u);
    EXPECT_EQ(timed.sendFailures(), 20u);
    EXPECT_EQ(timed.firstSendFailure(), "no route");
}

TEST_F(ApplyFixture, GivenASearchTheJobProvesItselfWithTheCamerasListedAfterIt) {
    std::vector<bool> searches;  // whether anything was sent, per search
    SearchPacket took = listed[0];
    took.setAddress(Ipv4Field::kIpAddress, {10, 1, 9, 9});
    took.setAddress(Ipv4Field::kGateway, {10, 1, 0, 1});
    took.setModeFlags(0);
    took.setOp(PKT_IP_CHANGE);  // a listed row keeps the acknowledgement's op
    apply.setProvingSearch(
        [&](bool anythingSent) -> std::optional<std::string> {
            searches.push_back(anythingSent);
            return std::nullopt;
        },
        [&] {
            return std::vector<SearchPacket>{took, listed[1], listed[2]};
        });
    QSignalSpy finished(&apply, &Operation::finished);
    ASSERT_TRUE(apply.Start(Checked(plan, listed)));
    for (int tick = 0; tick < 6; ++tick) {
        apply.OnTick();
    }
    EXPECT_TRUE(apply.running()) << "the search is still to come";
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(searches, std::vector<bool>{true});
    EXPECT_FALSE(apply.running());
    std::vector<std::string> statuses;
    for (const PlanVerdict& verdict : apply.verdicts()) {
        statuses.emplace_back(OutcomeStatusText(verdict.outcome.status));
    }
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"verified", "not verified", "verified", "missing"}));
    EXPECT_EQ(apply.outcomes().size(), 4u);
}

TEST_F(ApplyFixture, ASearchThatCannotRunOrAStopEndsTheJobWithoutVerdicts) {
    bool stopInside = false;
    apply.setProvingSearch(
        [&](bool) -> std::optional<std::string> {
            if (stopInside) {
                apply.Cancel();  // a stop signal during the search
                return std::nullopt;
            }
            return std::string("no socket");
        },
        [&] { return listed; });
    for (const bool stop : {false, true}) {
        stopInside = stop;
        ASSERT_TRUE(apply.Start(Checked(plan, listed)));
        for (int tick = 0; tick < 6; ++tick) {
            apply.OnTick();
        }
        EXPECT_EQ(apply.exec(), stop);
        EXPECT_EQ(apply.error(), stop ? "" : "no socket");
        EXPECT_FALSE(apply.running());
        if (stop) {
            ASSERT_EQ(apply.verdicts().size(), 4u);
            EXPECT_EQ(apply.verdicts()[0].outcome.status, OutcomeStatus::kCancelled);
            EXPECT_EQ(apply.verdicts()[0].outcome.detail, "5 of 5 rounds sent");
        }
    }
}

}  // namespace
}  // namespace velmora
