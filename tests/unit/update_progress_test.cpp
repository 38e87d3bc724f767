/*
 * Covers the texts shown while firmware is being updated, the decoding of a camera's
 * write-progress datagram, and the loading of the firmware file itself. The text tests feed in
 * plain state and value pairs, including states without a text. The file tests use real files in a
 * temporary directory which the fixture creates before and removes after each test.
 */
#include "update/update_progress.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "operations/rollout_status.h"
#include "update/firmware_file.h"

namespace velmora {
namespace {

TEST(UpdateProgress, ColumnTexts) {
    struct Case {
        std::int32_t state;
        std::int32_t value;
        std::optional<std::string> text;
    };
    // The value appears only in the sending and write-progress states, so writing with 100 still
    // reads "Writing..". It is not clamped: -56 is shown as it is. States without a text give no
    // value rather than an empty string.
    for (const Case& c :
         {Case{UPDATE_SENDING, 0, "0 %"}, Case{UPDATE_SENDING, 37, "37 %"},
          Case{UPDATE_WRITING, 100, "Writing.."}, Case{UPDATE_WRITE_PROGRESS, 40, "40 %"},
          Case{UPDATE_WRITE_PROGRESS, -56, "-56 %"}, Case{UPDATE_FINISH, 100, "Finish"},
          Case{UPDATE_FAIL, 12, "Fail"}, Case{5, 1, std::nullopt}, Case{-1, 1, std::nullopt}}) {
        EXPECT_EQ(UpdateColumnText(c.state, c.value), c.text) << c.state << "/" << c.value;
    }
}

// The command line times each camera's upload up to the writing state, so
// only that state counts as writing, whether waiting before or after.
TEST(UpdateProgress, RolloutStatusIsWritingOnlyInTheWritingState) {
    struct Case {
        RolloutStatus status;
        bool writing;
        std::optional<std::string> text;
    };
    // The leading flag marks a waiting camera and overrides the report: the first two cases differ
    // in nothing else, yet one reads "Wait" and the other "Writing..". The last number in the
    // report is the percentage shown.
    for (const Case& c : {Case{{true, {UPDATE_WRITING, 0, 0, 100}}, false, "Wait"},
                          Case{{false, {UPDATE_WRITING, 0, 0, 100}}, true, "Writing.."},
                          Case{{false, {UPDATE_SENDING, 0, 0, 100}}, false, "100 %"},
                          Case{{false, {UPDATE_WRITE_PROGRESS, 0, 0, 100}}, false, "100 %"},
                          Case{{false, {UPDATE_FINISH, 0, 0, 100}}, false, "Finish"},
                          Case{{false, {UPDATE_FAIL, 0, 0, 100}}, false, "Fail"},
                          Case{{false, {7, 0, 0, 100}}, false, std::nullopt}}) {
        SCOPED_TRACE(c.status.report.state);
        EXPECT_EQ(c.status.writing(), c.writing);
        EXPECT_EQ(RolloutStatusText(c.status), c.text);
    }
}

// The byte is read as signed, so 200 becomes 200 - 256 = -56. Bytes after the first are ignored,
// and an empty datagram yields no value instead of 0.
TEST(UpdateProgress, WritePercentIsTheFirstByteSigned) {
    std::vector<std::uint8_t> long_datagram(25, 7);
    long_datagram[0] = 40;
    EXPECT_EQ(WritePercentOf(long_datagram), 40);
    EXPECT_EQ(WritePercentOf(std::vector<std::uint8_t>{100}), 100);
    EXPECT_EQ(WritePercentOf(std::vector<std::uint8_t>{200}), -56);
    EXPECT_EQ(WritePercentOf({}), std::nullopt);
}

struct FirmwareFileTest : testing::Test {
    // The process id and the test's name keep the directory apart from those of tests running at
    // the same time in other processes.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("velmora-fw-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a caller gets the path to load.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
};

TEST_F(FirmwareFileTest, ReadsTheWholeFileAndItsName) {
    // The explicit length of 5 is needed: without it the string would end at the zero byte and the
    // test would no longer cover binary content.
    const FirmwareLoad load = LoadFirmwareFile(Write("fw.bin", std::string("ab\0cd", 5)));
    // Has to stop the test on failure, because the next lines dereference load.file.
    ASSERT_EQ(load.error, FirmwareError::kNone) << load.message;
    EXPECT_EQ(load.file->name, "fw.bin");
    EXPECT_EQ(std::vector<std::uint8_t>(load.file->bytes.begin(), load.file->bytes.end()),
              (std::vector<std::uint8_t>{'a', 'b', 0, 'c', 'd'}));
}

// Separates a path that cannot be opened (missing, a directory or empty) from a file that can be
// reached but is refused for its size or its name.
TEST_F(FirmwareFileTest, RefusalsAndFailures) {
    EXPECT_EQ(LoadFirmwareFile((dir / "missing.bin").string()).error, FirmwareError::kCannotOpen);
    EXPECT_EQ(LoadFirmwareFile(dir.string()).error, FirmwareError::kCannotOpen);
    EXPECT_EQ(LoadFirmwareFile("").error, FirmwareError::kCannotOpen);

    const FirmwareLoad empty = LoadFirmwareFile(Write("empty.bin", ""));
    EXPECT_EQ(empty.error, FirmwareError::kRefused);
    EXPECT_EQ(empty.message, "The update file is empty.");

    EXPECT_EQ(LoadFirmwareFile(Write("q\"uote.bin", "x")).error, FirmwareError::kRefused);

    // Sparse: refused from its size, before a byte is read.
    const std::string huge = Write("huge.bin", "");
    // 2^31 is 2147483648, which is 53 bytes over the accepted maximum named in the message.
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 31);
    const FirmwareLoad large = LoadFirmwareFile(huge);
    EXPECT_EQ(large.error, FirmwareError::kRefused);
    EXPECT_EQ(large.message,
              "The update file is too large: the largest accepted is 2147483595 bytes.");
}

}  // namespace
}  // namespace velmora
