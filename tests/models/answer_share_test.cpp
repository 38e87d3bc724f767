// Receivers side by side on one answer port: the one that binds it shares
// what it receives, the others follow, and one of them takes the port over
// when the holder ends.
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "loopback.h"
#include "net/transport.h"
#include "protocol/transport_messages.h"
#include "tests/support/network_isolation.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

struct Collector {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<SearchPacket> packets;
    std::vector<CardIndex> cards;

    Receiver::Handler Handler() {
        return [this](ReceivedAnswers&& batch) {
            const std::lock_guard lock(mutex);
            packets.insert(packets.end(), batch.packets.begin(), batch.packets.end());
            cards.insert(cards.end(), batch.cards.begin(), batch.cards.end());
            arrived.notify_all();
        };
    }
    bool WaitFor(std::size_t count, std::chrono::milliseconds within = 5s) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, within, [&] { return packets.size() >= count; });
    }
};

std::vector<std::uint8_t> Datagram(std::size_t length, std::uint8_t fill) {
    return std::vector<std::uint8_t>(length, fill);
}

class AnswerShare : public test::IsolatedTest {
  protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(m_runtime.isValid());
        const char* saved = ::getenv("XDG_RUNTIME_DIR");
        m_saved = saved != nullptr ? saved : "";
        ::setenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override { ::setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1); }

    QTemporaryDir m_runtime;
    std::string m_saved;
};

TEST_F(AnswerShare, AFollowerGetsEveryAnswerWithItsCardAndLength) {
    Collector held;
    Collector followed;
    Receiver holder;
    Receiver follower;
    ASSERT_FALSE(holder.StartReceiver(held.Handler(), test::kTestAnswerPort));
    ASSERT_FALSE(follower.StartReceiver(followed.Handler(), test::kTestAnswerPort));
    EXPECT_FALSE(holder.following());
    EXPECT_TRUE(follower.following());
    test::SendToLoopback(Datagram(231, 7), test::kTestAnswerPort);
    test::SendToLoopback(Datagram(235, 9), test::kTestAnswerPort);
    ASSERT_TRUE(followed.WaitFor(2));
    ASSERT_TRUE(held.WaitFor(2));
    const std::lock_guard lock(followed.mutex);
    EXPECT_EQ(followed.packets, held.packets);
    EXPECT_EQ(followed.cards, held.cards);
    EXPECT_FALSE(followed.packets[0].carriesRunTime()) << "the short answer stays short";
    EXPECT_TRUE(followed.packets[1].carriesRunTime());
    // Owner only.
    struct stat directory {};
    ASSERT_EQ(::stat((m_runtime.path() + QStringLiteral("/velmora")).toLocal8Bit().constData(),
                     &directory),
              0);
    EXPECT_EQ(directory.st_mode & 0777, 0700U);
}

TEST_F(AnswerShare, WhenTheHolderEndsAFollowerBindsThePortAndSharesIt) {
    Collector first;
    Collector second;
    Collector third;
    auto holder = std::make_unique<Receiver>();
    Receiver follower;
    ASSERT_FALSE(holder->StartReceiver(first.Handler(), test::kTestAnswerPort));
    ASSERT_FALSE(follower.StartReceiver(second.Handler(), test::kTestAnswerPort));
    holder.reset();
    // It binds the port soon; until then a datagram could find no one, so
    // each is sent again until one arrives.
    for (int i = 0; i < 100 && !second.WaitFor(1, 50ms); ++i) {
        test::SendToLoopback(Datagram(235, 1), test::kTestAnswerPort);
    }
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_FALSE(follower.following());
    Receiver later;
    ASSERT_FALSE(later.StartReceiver(third.Handler(), test::kTestAnswerPort));
    EXPECT_TRUE(later.following());
    test::SendToLoopback(Datagram(235, 2), test::kTestAnswerPort);
    EXPECT_TRUE(third.WaitFor(1));
}

TEST_F(AnswerShare, ADirectoryOthersMayEnterIsNotUsed) {
    Collector held;
    Receiver holder;
    ASSERT_FALSE(holder.StartReceiver(held.Handler(), test::kTestAnswerPort));
    holder.StopReceiver();
    ASSERT_EQ(
        ::chmod((m_runtime.path() + QStringLiteral("/velmora")).toLocal8Bit().constData(), 0755),
        0);
    ASSERT_FALSE(holder.StartReceiver(held.Handler(), test::kTestAnswerPort));
    EXPECT_FALSE(holder.following());
    Collector other;
    Receiver second;
    EXPECT_EQ(second.StartReceiver(other.Handler(), test::kTestAnswerPort),
              std::string(kRecvSocketBindFailed));
}

}  // namespace
}  // namespace velmora
