// The writer's queue under a reader that takes nothing: bounded in bytes,
// not only in lines.
#include "cli/event_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

TEST(EventWriter, LongLinesAreRefusedOnceTheirBytesFillTheBound) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    constexpr std::size_t kLine = 1024;
    constexpr std::size_t kBytes = 16 * 1024;
    std::size_t taken = 0;
    {
        // Far more lines allowed than fit in the bytes.
        EventWriter writer(fds[1], 1'000'000, kBytes);
        for (int i = 0; i < 10'000; ++i) {
            if (writer.Push(std::string(kLine - 1, 'x') + '\n')) {
                ++taken;
            }
        }
        EXPECT_FALSE(writer.HasRoomFor(1, kBytes));
        writer.Finish(std::chrono::milliseconds(0));
    }
    // What the pipe holds and one write in flight (64 KiB each) beside the queue.
    EXPECT_GE(taken, kBytes / kLine);
    EXPECT_LE(taken, (64 * 1024 + 64 * 1024 + kBytes) / kLine + 1);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
}  // namespace velmora::cli
