#include "onvif/probe_plan.h"

#include <chrono>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::onvif {
namespace {

using std::chrono::milliseconds;

// SOAP-over-UDP's algorithm: four repeats after the first copy, the first
// wait drawn in [50, 250] ms, each next doubled up to 500 ms.
TEST(MulticastSendOffsets, FollowTheRepeatAlgorithm) {
    for (const std::uint32_t seed : {1u, 7u, 42u, 1234u, 99999u}) {
        std::mt19937 random(seed);
        const std::vector<milliseconds> offsets = MulticastSendOffsets(random);
        ASSERT_EQ(offsets.size(), 5u) << seed;
        EXPECT_EQ(offsets[0], milliseconds{0});
        milliseconds wait = offsets[1] - offsets[0];
        EXPECT_GE(wait, milliseconds{50}) << seed;
        EXPECT_LE(wait, milliseconds{250}) << seed;
        for (std::size_t i = 2; i < offsets.size(); ++i) {
            const milliseconds next = offsets[i] - offsets[i - 1];
            EXPECT_EQ(next, std::min(wait * 2, milliseconds{500})) << seed << " copy " << i;
            wait = next;
        }
    }
}

TEST(MulticastSendOffsets, TheFirstWaitIsDrawnNotFixed) {
    std::mt19937 random(3);
    std::vector<milliseconds> waits;
    for (int i = 0; i < 20; ++i) {
        const std::vector<milliseconds> offsets = MulticastSendOffsets(random);
        waits.push_back(offsets[1]);
    }
    EXPECT_NE(*std::min_element(waits.begin(), waits.end()),
              *std::max_element(waits.begin(), waits.end()));
}

TEST(ProbePlan, TakesEachRoundsCopiesInTimeOrderWithOneFirstPerRound) {
    ProbePlan plan(5);
    for (const milliseconds at : {milliseconds{0}, milliseconds{1000}, milliseconds{3000}}) {
        plan.AddRound(at);
    }
    EXPECT_TRUE(plan.roundWaiting());
    std::vector<ProbeSend> sent;
    for (milliseconds now{0}; plan.next(); now += milliseconds{10}) {
        for (const ProbeSend& send : plan.TakeDue(now)) {
            EXPECT_LE(send.at, now);
            sent.push_back(send);
        }
    }
    ASSERT_EQ(sent.size(), 15u);
    std::vector<std::size_t> firsts;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(sent[i - 1].at, sent[i].at);
        }
        if (sent[i].first) {
            firsts.push_back(sent[i].round);
            EXPECT_EQ(sent[i].at, milliseconds{sent[i].round == 0   ? 0
                                               : sent[i].round == 1 ? 1000
                                                                    : 3000});
        }
    }
    EXPECT_EQ(firsts, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(plan.roundWaiting());
    EXPECT_EQ(plan.lastTaken(), sent.back().at);
}

}  // namespace
}  // namespace velmora::onvif
