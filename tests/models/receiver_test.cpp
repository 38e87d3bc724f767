#include <net/if.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>

#include <gtest/gtest.h>

#include "loopback.h"
#include "net/transport.h"
#include "protocol/transport_messages.h"
#include "tests/support/network_isolation.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Collects what the receive thread hands over.
struct Collector {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<SearchPacket> packets;
    std::vector<CardIndex> cards;

    Receiver::Handler Handler() {
        return [this](ReceivedAnswers&& batch) {
            const std::lock_guard lock(mutex);
            EXPECT_EQ(batch.packets.size(), batch.cards.size());
            packets.insert(packets.end(), batch.packets.begin(), batch.packets.end());
            cards.insert(cards.end(), batch.cards.begin(), batch.cards.end());
            arrived.notify_all();
        };
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 5s, [&] { return packets.size() >= count; });
    }
};

std::vector<std::uint8_t> Datagram(std::size_t length, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(Receiver, HandsOverOnlyWellSizedDatagramsInOrder) {
    VELMORA_SKIP_UNLESS_ISOLATED();
    Collector collector;
    Receiver receiver;
    ASSERT_FALSE(receiver.StartReceiver(collector.Handler(), test::kTestAnswerPort));
    // Only the 235- and 231-byte ones may pass; the last one marks the end.
    for (const std::size_t length : {231u, 234u, 236u, 0u, 100u, 300u, 235u}) {
        test::SendToLoopback(Datagram(length, static_cast<std::uint8_t>(length)),
                             test::kTestAnswerPort);
    }
    ASSERT_TRUE(collector.WaitFor(2));
    receiver.StopReceiver();
    ASSERT_EQ(collector.packets.size(), 2u);
    const auto shortOne = Datagram(231, 231);
    EXPECT_TRUE(std::equal(shortOne.begin(), shortOne.end(), collector.packets[0].bytes().begin()));
    EXPECT_EQ(collector.packets[0].runTime(), 0u);
    const auto full = Datagram(235, 235);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), collector.packets[1].bytes().begin()));
    // Each answer names the card it came on: here loopback's.
    const std::vector<CardIndex> onLoopback(2, if_nametoindex("lo"));
    EXPECT_EQ(collector.cards, onLoopback);
}

TEST(Receiver, StopReturnsPromptlyWhileNothingArrives) {
    VELMORA_SKIP_UNLESS_ISOLATED();
    Collector collector;
    Receiver receiver;
    ASSERT_FALSE(receiver.StartReceiver(collector.Handler(), test::kTestAnswerPort));
    EXPECT_TRUE(receiver.running());
    const auto before = std::chrono::steady_clock::now();
    receiver.StopReceiver();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_FALSE(receiver.running());
    // The port is free again for the next search.
    EXPECT_FALSE(receiver.StartReceiver(collector.Handler(), test::kTestAnswerPort));
}

TEST(Receiver, TakenPortFailsWithTheBindingMessage) {
    VELMORA_SKIP_UNLESS_ISOLATED();
    Collector collector;
    Receiver first;
    Receiver second;
    ASSERT_FALSE(first.StartReceiver(collector.Handler(), test::kTestAnswerPort));
    const TransportError error = second.StartReceiver(collector.Handler(), test::kTestAnswerPort);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, kRecvSocketBindFailed);
    EXPECT_FALSE(second.running());
}

}  // namespace
}  // namespace velmora
