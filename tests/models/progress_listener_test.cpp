#include "update/progress_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/unique_fd.h"
#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"
#include "upload_fixtures.h"

namespace velmora {
namespace {

using test::kTestProgressPort;

std::uint32_t Loopback(std::uint8_t last) {
    return (127u << 24) | last;
}

// A camera's report socket, bound to its own loopback address.
UniqueFd CameraSocket(std::uint32_t address) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        fd.reset();
    }
    return fd;
}

bool Report(const UniqueFd& camera, std::uint8_t percent) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kTestProgressPort);
    to.sin_addr.s_addr = htonl(Loopback(1));
    const std::array<std::uint8_t, 4> datagram{percent, 0, 0, 0};
    return ::sendto(camera.get(), datagram.data(), datagram.size(), 0,
                    reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(datagram.size());
}

// Bytes waiting in the receive queue of the UDP socket bound to the port, as
// the kernel lists them; nothing when no socket is bound to it.
std::optional<unsigned long> QueuedBytes(std::uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    std::ostringstream suffix;
    suffix << ':' << std::hex << std::uppercase << port;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local.ends_with(suffix.str())) {
            return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
    }
    return std::nullopt;
}

// Waits without running the event loop until the listener's thread has taken
// everything from its socket.
bool WaitUntilDrained(std::uint16_t port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QueuedBytes(port) != 0ul) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

struct ProgressListenerTest : test::IsolatedTest {
    ProgressListener listener{kTestProgressPort};
};

// Far more reports than the old 1 MiB buffer held arrive while the event loop
// does not run, as when the user-interface thread is busy sending files.
TEST_F(ProgressListenerTest, BurstWhileTheEventLoopIsBusyLosesNothing) {
    ASSERT_FALSE(listener.Open().has_value());
    constexpr std::size_t kCameras = 5;  // the first is not subscribed
    constexpr int kDatagrams = 5000;
    std::array<UniqueFd, kCameras> cameras;
    std::array<std::vector<int>, kCameras> received;
    std::array<std::vector<int>, kCameras> sent;
    for (std::size_t c = 0; c < kCameras; ++c) {
        const std::uint32_t address = Loopback(static_cast<std::uint8_t>(21 + c));
        cameras[c] = CameraSocket(address);
        ASSERT_TRUE(cameras[c].valid());
        if (c > 0) {
            ASSERT_TRUE(
                listener.Subscribe(address, [&received, c](int p) { received[c].push_back(p); }));
        }
    }
    int expected = 0;
    // Sent all at once; the event loop runs only afterwards.
    for (int i = 0; i < kDatagrams; ++i) {
        const std::size_t c = static_cast<std::size_t>(i) % kCameras;
        const auto percent = static_cast<std::uint8_t>((i / 5) % 101);
        ASSERT_TRUE(Report(cameras[c], percent));
        sent[c].push_back(percent);
        expected += c > 0 ? 1 : 0;
    }
    // The last datagram is a subscriber's: once it is in, every other is dealt with.
    ASSERT_NE(static_cast<std::size_t>(kDatagrams - 1) % kCameras, 0u);
    const auto count = [&] {
        int n = 0;
        for (const auto& r : received) {
            n += static_cast<int>(r.size());
        }
        return n;
    };
    ASSERT_TRUE(test::WaitUntil([&] { return count() == expected; }, std::chrono::seconds(30)))
        << count() << " of " << expected << ", dropped " << listener.droppedDatagrams();
    EXPECT_TRUE(received[0].empty()) << "an address without an upload is dropped";
    for (std::size_t c = 1; c < kCameras; ++c) {
        EXPECT_EQ(received[c], sent[c]) << "camera " << c;
    }
    EXPECT_EQ(listener.droppedDatagrams(), 0u);
}

TEST_F(ProgressListenerTest, CloseEndsAtOnceWithoutTrafficAndTheListenerOpensAgain) {
    ASSERT_FALSE(listener.Open().has_value());
    // Nothing arrives: the thread waits, and Close must still end it.
    auto closing = std::async(std::launch::async, [this] { listener.Close(); });
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(listener.isOpen());

    // The port is free again, and reports flow after reopening.
    ASSERT_FALSE(listener.Open().has_value());
    EXPECT_TRUE(listener.isOpen());
    std::vector<int> received;
    const std::uint32_t address = Loopback(31);
    ASSERT_TRUE(listener.Subscribe(address, [&](int p) { received.push_back(p); }));
    const UniqueFd camera = CameraSocket(address);
    ASSERT_TRUE(camera.valid());
    ASSERT_TRUE(Report(camera, 42));
    ASSERT_TRUE(test::WaitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<int>{42});
}

// A batch received before Close is not handed on after it, so an upload that
// ended with the listener's close hears nothing more.
TEST_F(ProgressListenerTest, NothingIsHandedOnAfterClose) {
    ASSERT_FALSE(listener.Open().has_value());
    std::vector<int> received;
    const std::uint32_t address = Loopback(41);
    ASSERT_TRUE(listener.Subscribe(address, [&](int p) { received.push_back(p); }));
    const UniqueFd camera = CameraSocket(address);
    ASSERT_TRUE(camera.valid());
    ASSERT_TRUE(Report(camera, 7));
    ASSERT_TRUE(test::WaitUntil([&] { return received.size() == 1; }));
    for (std::uint8_t p = 0; p < 50; ++p) {
        ASSERT_TRUE(Report(camera, p));
    }
    // Taken from the socket and handed to the event loop, which has not run.
    ASSERT_TRUE(WaitUntilDrained(kTestProgressPort));
    listener.Close();
    ASSERT_TRUE(test::DrainPendingEvents());
    EXPECT_EQ(received, std::vector<int>{7});
}

}  // namespace
}  // namespace velmora
