#include "journal/journal_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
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

JournalEntry EntryOf(const std::string& mac) {
    JournalEntry entry;
    entry.time = "2026-12-16T10:00:00.000Z";
    entry.command = "reboot";
    entry.mac = mac;
    return entry;
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A write cut short leaves a fragment without its line feed; the next line,
// whether its writer opened the file before or after, is kept whole.
TEST(JournalFile, ALineAfterAFragmentStartsOnALineOfItsOwn) {
    for (const bool openedBefore : {false, true}) {
        SCOPED_TRACE(openedBefore ? "writer open before the fragment" : "writer opened after");
        const auto directory = FreshDirectory("journal_fragment");
        const auto path = directory / "velmora" / "journal.jsonl";
        JournalWriter writer(path, "velmora-cli");
        EXPECT_FALSE(writer.Append(EntryOf("AA:BB:CC:00:00:01")));
        JournalWriter later(path, "velmora");
        JournalWriter& next = openedBefore ? writer : later;
        std::ofstream(path, std::ios::app) << "{\"time\":\"2026-12-16T10:00";
        EXPECT_FALSE(next.Append(EntryOf("AA:BB:CC:00:00:02")));
        EXPECT_FALSE(next.Append(EntryOf("AA:BB:CC:00:00:03")));

        const JournalReadResult read = ReadJournal(path, {});
        EXPECT_TRUE(read.error.empty()) << read.error;
        EXPECT_EQ(read.malformedLines, 1u) << "the fragment alone";
        ASSERT_EQ(read.entries.size(), 3u) << FileText(path);
        EXPECT_EQ(read.entries[1].mac, "AA:BB:CC:00:00:02");
        EXPECT_EQ(read.entries[2].mac, "AA:BB:CC:00:00:03");
        EXPECT_EQ(FileText(path).find("\n\n"), std::string::npos) << "no blank line added";
    }
}

TEST(JournalFile, TheLastLineWithoutItsLineFeedIsReadOrCounted) {
    const auto path = FreshDirectory("journal_last_line") / "velmora" / "journal.jsonl";
    JournalWriter writer(path, "velmora");
    EXPECT_FALSE(writer.Append(EntryOf("AA:BB:CC:00:00:01")));
    std::string whole = FormatJournalLine(EntryOf("AA:BB:CC:00:00:02"));
    whole.pop_back();
    std::ofstream(path, std::ios::app) << "not json\n" << whole;
    JournalReadResult read = ReadJournal(path, {});
    EXPECT_EQ(read.malformedLines, 1u);
    EXPECT_EQ(read.entries.size(), 2u) << "a whole object without its line feed is a line";
    std::ofstream(path, std::ios::app) << "}{\"half";
    read = ReadJournal(path, {});
    EXPECT_EQ(read.malformedLines, 2u);
    EXPECT_EQ(read.entries.size(), 1u);
}

struct RefusedPlace {
    const char* name;
    const char* why;  // in the warning
    // Spoils the place below `directory` where the journal's folder or file
    // goes; `elsewhere` is a folder of ours a link may point to.
    std::function<bool(const std::filesystem::path& folder, const std::filesystem::path& elsewhere)>
        spoil;
};

// A journal that goes through a link or lies where others may change it is
// refused: nothing is written or read through it, and the warning says why.
TEST(JournalFile, AFolderOrFileThatIsNotOursAloneIsRefused) {
    const std::vector<RefusedPlace> cases = {
        {"linked folder", "symbolic link",
         [](const auto& folder, const auto& elsewhere) {
             return ::symlink(elsewhere.c_str(), folder.c_str()) == 0;
         }},
        {"linked file", "journal.jsonl is a symbolic link",
         [](const auto& folder, const auto& elsewhere) {
             return ::mkdir(folder.c_str(), 0700) == 0 &&
                    ::symlink((elsewhere / "journal.jsonl").c_str(),
                              (folder / "journal.jsonl").c_str()) == 0;
         }},
        {"folder others may read", "mode 0755",
         [](const auto& folder, const auto&) {
             return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0755) == 0;
         }},
        {"folder the group may write", "mode 0720",
         [](const auto& folder, const auto&) {
             return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0720) == 0;
         }},
        {"folder others may enter", "mode 0701",
         [](const auto& folder, const auto&) {
             return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0701) == 0;
         }},
        {"a file in the folder's place", "not a folder",
         [](const auto& folder, const auto&) {
             return static_cast<bool>(std::ofstream(folder) << "x");
         }},
    };
    for (const RefusedPlace& place : cases) {
        SCOPED_TRACE(place.name);
        const auto directory = FreshDirectory("journal_refused");
        const auto elsewhere = directory / "elsewhere";
        const auto folder = directory / "velmora";
        std::filesystem::create_directories(elsewhere);
        ::chmod(elsewhere.c_str(), 0700);
        const std::string before = "{\"kept\":1}\n";
        std::ofstream(elsewhere / "journal.jsonl") << before;
        ASSERT_TRUE(place.spoil(folder, elsewhere));

        JournalWriter writer(folder / "journal.jsonl", "velmora");
        const std::optional<std::string> warning = writer.Append(EntryOf("AA:BB:CC:00:00:01"));
        ASSERT_TRUE(warning);
        EXPECT_NE(warning->find(place.why), std::string::npos) << *warning;
        EXPECT_NE(warning->find(folder.string()), std::string::npos) << "names the place";
        EXPECT_FALSE(writer.Append(EntryOf("AA:BB:CC:00:00:02"))) << "one warning only";
        EXPECT_EQ(FileText(elsewhere / "journal.jsonl"), before) << "nothing written through";
        struct stat info {};
        if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            EXPECT_FALSE(std::filesystem::exists(folder / "journal.jsonl") &&
                         !std::filesystem::is_symlink(folder / "journal.jsonl"))
                << "no journal made in it";
        }
        const JournalReadResult read = ReadJournal(folder / "journal.jsonl", {});
        EXPECT_FALSE(read.error.empty()) << "not read through it either";
    }
}

// Only root can give a folder to another user; elsewhere this case skips.
TEST(JournalFile, AFolderOfAnotherUserIsRefused) {
    const auto folder = FreshDirectory("journal_foreign") / "velmora";
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    if (::chown(folder.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
        GTEST_SKIP() << "cannot give a folder away: " << std::strerror(errno);
    }
    JournalWriter writer(folder / "journal.jsonl", "velmora");
    const std::optional<std::string> warning = writer.Append(EntryOf("AA:BB:CC:00:00:01"));
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("another user"), std::string::npos) << *warning;
    EXPECT_FALSE(std::filesystem::exists(folder / "journal.jsonl"));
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
