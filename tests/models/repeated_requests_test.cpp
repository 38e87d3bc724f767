// The one engine of the repeated requests: rounds on the wire, the answers of
// the search that follows (every one, by MAC), the verdicts and the journal.
#include "operations/repeated_requests.h"

#include <span>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

MacAddress MacOf(std::uint8_t id) {
    return {0x02, 0, 0, 0, 0, id};
}

SearchPacket Answer(std::uint8_t id, std::uint32_t runTime = 86400, std::uint32_t flags = 0) {
    return test::SampleAnswer(MacOf(id))
        .ip({10, 0, 0, id})
        .gateway({10, 0, 0, 1})
        .modeFlags(flags)
        .runTime(runTime)
        .version("4.1.9");
}

// The 231-byte form: no run time.
SearchPacket ShortAnswer(std::uint8_t id) {
    const SearchPacket full = Answer(id, 0);
    return *SearchPacket::FromDatagram(std::span(full.bytes()).first(kShortPacketSize));
}

struct EngineFixture : testing::Test {
    std::vector<SearchPacket> sent;
    std::vector<JournalEntry> journal;
    std::vector<CardIndex> cards;  // each request went out of
    RepeatedRequests engine{[this](const SearchPacket& packet, CardIndex card) -> TransportError {
                                sent.push_back(packet);
                                cards.push_back(card);
                                return std::nullopt;
                            },
                            RepeatTiming{std::chrono::hours(1), 5}};
    QSignalSpy roundsDone{&engine, &RepeatedRequests::allRoundsSent};
    QSignalSpy finished{&engine, &RepeatedRequests::finished};

    EngineFixture() {
        engine.setJournal([this](const JournalEntry& entry) { journal.push_back(entry); });
    }

    void Search(const std::vector<SearchPacket>& answers) {
        engine.OnSearchStarted();
        engine.OnAnswers(answers);
        engine.OnSearchEnded();
    }

    std::string Outcome(std::size_t k) const {
        return DescribeOutcome(engine.outcomes()[k].outcome);
    }
};

TEST_F(EngineFixture, SettingsGoFiveRoundsThenTheLastAnswerOfTheSearchDecides) {
    const std::vector<SearchPacket> cameras = {Answer(1, 86400, MODE_DHCP),
                                               Answer(2, 86400, MODE_DHCP)};
    OperationOrder order = ModeOrder(OperationKind::kDhcp, cameras, false);
    order.cameras[0].card = 3;
    order.cameras[1].card = 7;
    engine.Start(std::move(order));
    EXPECT_TRUE(sent.empty()) << "the first round goes out on the first tick";
    ASSERT_EQ(journal.size(), 2U) << "one request line per camera, not one per round";
    EXPECT_EQ(journal[0].asked, (JournalSettings{{"dhcp", "off"}}));
    for (int tick = 1; tick <= 5; ++tick) {
        engine.OnTick();
        EXPECT_EQ(sent.size(), static_cast<std::size_t>(2 * tick));
        EXPECT_EQ(roundsDone.count(), 0);
    }
    engine.OnTick();
    EXPECT_EQ(roundsDone.count(), 1) << "the search follows one interval after the last round";
    engine.OnTick();
    EXPECT_EQ(sent.size(), 10U);
    EXPECT_EQ(cards, (std::vector<CardIndex>{3, 7, 3, 7, 3, 7, 3, 7, 3, 7}))
        << "each camera's requests go out of the card it answered on";

    // Camera 1 answers once more with its old state, then as asked; camera 2 never.
    Search({Answer(1, 86400, MODE_DHCP), Answer(1, 86400, 0)});
    engine.Finish();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(Outcome(0), "verified: as asked");
    EXPECT_EQ(Outcome(1), "missing: no answer after the request");
    EXPECT_EQ(engine.outcomes()[1].ip, (Ipv4Address{10, 0, 0, 2})) << "as it was listed";
    ASSERT_EQ(journal.size(), 4U);
    EXPECT_EQ(journal[2].result, "verified");
    EXPECT_EQ(journal[3].result, "missing");
}

TEST_F(EngineFixture, ARebootIsSentAtOnceAndProvenOnlyByARestart) {
    struct Case {
        const char* name;
        std::vector<std::vector<SearchPacket>> searches;  // one light search each
        const char* outcome;
        bool settledBefore;  // no further search wanted before the wait is over
    };
    const Case cases[] = {
        // 0 is what a camera without a run time says too: the searches go on.
        {"answers once more before it goes down, then says run time 0",
         {{Answer(1, 86400)}, {Answer(1, 0)}},
         "not verified: restart not shown: its answers carry run time 0",
         false},
        {"answers without a run time", {{ShortAnswer(1)}}, "not verified: restart not shown", true},
        {"old run times in three rounds",
         {{Answer(1, 86400)}, {Answer(1, 86402)}, {Answer(1, 86404)}},
         "not verified: did not restart",
         true},
        {"old run times in one round only",
         {{Answer(1, 86400)}},
         "not verified: did not restart",
         false},
        {"silent", {{}, {}}, "not back: no answer within", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        const std::vector<SearchPacket> cameras = {Answer(1)};
        engine.Start(RestartOrder(OperationKind::kReboot, cameras));
        ASSERT_EQ(sent.size(), 1U) << "one request, at once";
        EXPECT_EQ(sent[0].op(), PKT_REBOOT);
        for (const auto& answers : c.searches) {
            Search(answers);
        }
        EXPECT_EQ(engine.wantsAnotherSearch(std::chrono::hours(1)), !c.settledBefore);
        EXPECT_FALSE(engine.wantsAnotherSearch(std::chrono::milliseconds(0))) << "the wait is over";
        engine.Finish();
        EXPECT_TRUE(Outcome(0).starts_with(c.outcome)) << Outcome(0);
    }
}

// With a proving search of its own the job searches after its rounds, lightly
// again while a camera may still come back, and ends with its verdicts: the
// caller only waits for the result.
TEST_F(EngineFixture, AJobWithItsOwnSearchProvesItselfUntilEveryCameraSettles) {
    struct Case {
        const char* name;
        OperationKind kind;
        std::chrono::milliseconds backWithin;
        int searches;  // the proving search's calls
        const char* outcome;
    };
    const Case cases[] = {
        {"a setting: one search", OperationKind::kDhcp, std::chrono::milliseconds(0), 1,
         "verified: as asked"},
        {"a reboot: until three rounds of old run times settle it", OperationKind::kReboot,
         std::chrono::hours(1), 3, "not verified: did not restart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int searches = 0;
        std::uint32_t runTime = 86400;
        engine.setProvingSearch(
            [&](const AnswerSink& answers) -> std::optional<std::string> {
                ++searches;
                answers({Answer(1, runTime += 2,
                                c.kind == OperationKind::kDhcp ? std::uint32_t{MODE_DHCP} : 0U)});
                return std::nullopt;
            },
            c.backWithin);
        QSignalSpy states{&engine, &Operation::cameraStateChanged};
        const std::vector<SearchPacket> cameras = {Answer(1)};
        engine.Start(c.kind == OperationKind::kDhcp ? ModeOrder(c.kind, cameras, true)
                                                    : RestartOrder(c.kind, cameras));
        while (engine.sending()) {
            engine.OnTick();
        }
        ASSERT_TRUE(engine.exec());
        EXPECT_EQ(searches, c.searches);
        ASSERT_EQ(engine.outcomes().size(), 1U);
        EXPECT_TRUE(Outcome(0).starts_with(c.outcome)) << Outcome(0);
        std::vector<CameraState> seen;
        for (const QList<QVariant>& state : states) {
            seen.push_back(state.at(1).value<CameraState>());
        }
        EXPECT_EQ(seen, (std::vector<CameraState>{CameraState::kSending, CameraState::kProving,
                                                  CameraState::kDone}));
    }
}

// A search that cannot run ends the job with its message and no verdict; a
// stop during a search cancels what was not judged, with the rounds sent.
TEST_F(EngineFixture, AJobsOwnSearchCanFailOrBeStopped) {
    const std::vector<SearchPacket> cameras = {Answer(1)};
    engine.setProvingSearch(
        [](const AnswerSink&) -> std::optional<std::string> { return "Bind Failed"; },
        std::chrono::hours(1));
    engine.Start(RestartOrder(OperationKind::kReboot, cameras));
    EXPECT_FALSE(engine.exec());
    EXPECT_EQ(engine.error(), "Bind Failed");
    EXPECT_TRUE(engine.outcomes().empty());
    EXPECT_EQ(journal.size(), 1U) << "the request line only";

    engine.setProvingSearch(
        [this](const AnswerSink& answers) -> std::optional<std::string> {
            answers({Answer(1, 86400)});
            engine.Cancel();  // as a stop signal's handler does meanwhile
            return std::nullopt;
        },
        std::chrono::hours(1));
    engine.Start(RestartOrder(OperationKind::kReboot, cameras));
    EXPECT_TRUE(engine.exec());
    EXPECT_TRUE(engine.error().empty()) << "a new job forgets the last one's error";
    EXPECT_EQ(Outcome(0), "cancelled: 1 of 1 rounds sent");
}

TEST_F(EngineFixture, AMacChangeIsJudgedByTheNewMac) {
    const MacAddress newMac{0x3C, 0xE9, 0x07, 0x28, 0x2F, 0xFF};
    SearchPacket edited = Answer(1);
    edited.setNewMacAddress(newMac);
    for (const bool took : {true, false}) {
        SCOPED_TRACE(took);
        engine.Start(MacChangeOrder(Answer(1), edited));
        SearchPacket renamed = Answer(1);
        renamed.setMacAddress(newMac);
        Search({took ? renamed : Answer(1)});
        engine.Finish();
        EXPECT_EQ(engine.outcomes()[0].outcome.status,
                  took ? OutcomeStatus::kVerified : OutcomeStatus::kNotVerified);
    }
}

TEST_F(EngineFixture, ANewOperationCancelsTheRunningOneAndJournalsIt) {
    const std::vector<SearchPacket> cameras = {Answer(1)};
    engine.Start(ModeOrder(OperationKind::kAutoIp, cameras, true));
    engine.OnTick();
    engine.OnTick();
    engine.Start(RestartOrder(OperationKind::kReboot, cameras));
    ASSERT_EQ(finished.count(), 1) << "the first one ended";
    ASSERT_EQ(journal.size(), 3U);
    EXPECT_EQ(journal[1].command, "auto_ip");
    EXPECT_EQ(journal[1].result, "cancelled");
    EXPECT_EQ(journal[1].detail, "2 of 5 rounds sent");
    EXPECT_EQ(journal[2].command, "reboot");
    engine.OnTick();
    EXPECT_EQ(sent.back().op(), PKT_REBOOT) << "no round of the cancelled one after it";
}

}  // namespace
}  // namespace velmora
