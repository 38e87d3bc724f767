/*
 * Exercises the journal on real files in the test temporary directory: what JournalWriter::Append
 * puts on disk is read back with ReadJournal, and the entries and the count of malformed lines are
 * compared. Append returns a warning or nothing, so EXPECT_FALSE around it means that the write
 * raised no warning. The cases cover concurrent writers, a path that cannot be created, filtered
 * reading, and the default path taken from the environment.
 */
#include "journal/journal_file.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Removes what an earlier run left but does not create the directory, so the writer or the test
// has to make it.
std::filesystem::path FreshDirectory(const char* name) {
    const auto directory = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(directory);
    return directory;
}

TEST(JournalFile, TwoWritersAppendingAtOnceNeverInterleaveALine) {
    const auto path = FreshDirectory("journal_two_writers") / "state" / "velmora" / "journal.jsonl";
    constexpr int kLines = 2000;
    const auto writeLines = [&](const std::string& program, char fill) {
        JournalWriter writer(path, program);
        for (int k = 0; k < kLines; ++k) {
            JournalEntry entry;
            entry.command = "ip_change";
            entry.mac = "AA:BB:CC:00:00:01";
            entry.label = std::string(3000, fill);  // lines far above one page
            EXPECT_FALSE(writer.Append(entry));
        }
    };
    // Each thread builds its own JournalWriter, so the two share nothing but the path and meet
    // only at the file.
    std::thread first(writeLines, "one", 'a');
    std::thread second(writeLines, "two", 'b');
    first.join();
    second.join();

    const JournalReadResult read = ReadJournal(path, {});
    EXPECT_TRUE(read.error.empty());
    EXPECT_EQ(read.malformedLines, 0u);
    ASSERT_EQ(read.entries.size(), 2u * kLines);
    for (const JournalEntry& entry : read.entries) {
        const char fill = entry.program == "one" ? 'a' : 'b';
        ASSERT_EQ(entry.label, std::string(3000, fill));
        // The entries were appended without a time, so the writer fills it in: ten characters of
        // date, T, twelve of time down to milliseconds and Z make 24.
        ASSERT_EQ(entry.time.size(), 24u);
        ASSERT_EQ(entry.time.back(), 'Z');
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(JournalFile, UnwritableJournalWarnsOnceAndNeverStops) {
    const auto directory = FreshDirectory("journal_unwritable");
    std::filesystem::create_directories(directory);
    // A regular file at this name makes it impossible to create velmora below it, whatever the
    // user's permissions.
    std::ofstream(directory / "state") << "a file where a directory should be";
    JournalWriter writer(directory / "state" / "velmora" / "journal.jsonl", "velmora");
    const std::optional<std::string> warning = writer.Append({});
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("cannot be written"), std::string::npos) << *warning;
    EXPECT_FALSE(writer.Append({})) << "one warning only";
    EXPECT_FALSE(writer.Append({}));
}

TEST(JournalFile, ReaderSkipsAndCountsMalformedLinesAndFilters) {
    const auto directory = FreshDirectory("journal_reader");
    const auto path = directory / "journal.jsonl";
    JournalWriter writer(path, "velmora");
    JournalEntry early;
    early.time = "2026-12-01T10:00:00.000Z";
    early.mac = "AA:BB:CC:00:00:01";
    JournalEntry late = early;
    late.time = "2026-12-16T10:00:00.000Z";
    EXPECT_FALSE(writer.Append(early));
    // Puts one cut entry and one blank line between two good entries; the expected count of 1
    // shows that the blank line is not held to be malformed.
    std::ofstream(path, std::ios::app) << "{\"half a line\n\n";
    EXPECT_FALSE(writer.Append(late));
    const JournalReadResult read = ReadJournal(path, {"2026-12-10", std::nullopt});
    EXPECT_EQ(read.malformedLines, 1u);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].time, late.time);
    EXPECT_TRUE(ReadJournal(directory / "none.jsonl", {}).entries.empty());
}

TEST(JournalFile, DefaultPathFollowsXdgStateHome) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // Copied at once, because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string saved = savedState != nullptr ? savedState : "";
    ::setenv("XDG_STATE_HOME", "/srv/state", 1);
    EXPECT_EQ(DefaultJournalPath(), std::filesystem::path("/srv/state/velmora/journal.jsonl"));
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    ::setenv("HOME", "/home/installer", 1);
    EXPECT_EQ(DefaultJournalPath(),
              std::filesystem::path("/home/installer/.local/state/velmora/journal.jsonl"));
    if (savedState != nullptr) {
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

}  // namespace
}  // namespace velmora
