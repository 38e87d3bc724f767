// The report's reader of the journal file: line by line, each line held only
// up to a bound, damaged and over-long lines counted, and only the reported
// cameras' lines kept, byte for byte as the file has them.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "journal/journal_entry.h"
#include "report/report_sources.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

constexpr MacAddress kOurs = {0x02, 0, 0, 0, 0, 0x0A};

std::string LineOf(const std::string& mac, const std::string& time, std::string label = {}) {
    JournalEntry entry;
    entry.time = time;
    entry.program = "velmora-cli";
    entry.command = "reboot";
    entry.mac = mac;
    entry.label = std::move(label);
    std::string line = FormatJournalLine(entry);
    line.pop_back();
    return line;
}

TEST(ReportJournalRead, KeepsOurLinesByteForByteAndCountsDamagedAndOverlongOnes) {
    const struct {
        std::size_t bound;
        std::size_t longLabel;  // within one read of the file, or over several
    } cases[] = {{4096, 10000}, {100'000, 300'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        const auto folder = std::filesystem::path(testing::TempDir()) / "report_journal_read";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        const std::string first = LineOf("02:00:00:00:00:0A", "2026-12-10T08:00:00.000Z");
        const std::string ours = LineOf("02:00:00:00:00:0A", "2026-12-10T09:00:00.000Z");
        const std::string last = LineOf("02:00:00:00:00:0A", "2026-12-10T10:00:00.000Z");
        {
            std::ofstream file(folder / "journal.jsonl", std::ios::binary);
            file << first << '\n'
                 << LineOf("02:00:00:00:00:99", "2026-12-10T08:30:00.000Z") << '\n'
                 << "not a journal line\n"
                 << LineOf("02:00:00:00:00:0A", "2026-12-10T08:40:00.000Z",
                           std::string(c.longLabel, 'x'))
                 << '\n'
                 << ours << '\n'
                 << last;  // a last line without its line feed
        }
        const ReportJournal read =
            ReadReportJournal(folder / "journal.jsonl", {{test::SampleAnswer(kOurs), {}}}, {},
                              kJournalAttachmentCap, c.bound);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.malformedLines, 2u);
        EXPECT_EQ(read.part.lines, first + "\n" + ours + "\n" + last + "\n");
        EXPECT_EQ(read.part.changes.size(), 3u);
        EXPECT_EQ(read.part.linesLeftOut, 0u);
    }
}

}  // namespace
}  // namespace velmora
