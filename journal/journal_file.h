#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_entry.h"
#include "journal/journal_lines.h"
#include "protocol/unique_fd.h"

namespace velmora {

// $XDG_STATE_HOME/velmora/journal.jsonl, or ~/.local/state/velmora/journal.jsonl
// (a relative XDG_STATE_HOME is ignored, as the base directory rules say).
// Empty when neither variable names a place.
std::filesystem::path DefaultJournalPath();

// Appends journal lines: one write(2) per line on a descriptor opened with
// O_APPEND, so lines from several programs never interleave, in a folder that
// is this user's alone. A journal that cannot be written never stops a
// command: the first failure returns one warning, later ones return nothing.
class JournalWriter final {
  public:
    JournalWriter(std::filesystem::path path, std::string program);

    // Stamps the time (when empty) and the program; returns the warning.
    std::optional<std::string> Append(JournalEntry entry);
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::optional<std::string> Fail(const std::string& reason);

    std::filesystem::path m_path;
    std::string m_program;
    UniqueFd m_fd;
    bool m_warned = false;
};

struct JournalStreamResult {
    std::size_t malformedLines = 0;  // not a journal line, or longer than the bound: skipped
    std::string error;               // the file could not be opened; a missing file is empty
};
// Takes each well-formed line, as read and as stored (without its line feed;
// the view is valid only during the call).
using JournalLineSink = std::function<void(JournalEntry&& entry, std::string_view text)>;
// Reads the journal line by line, in file order, holding one line at a time:
// through the folder the writer checks, never through a link; a folder
// others may use is an error, as is a file that cannot be read.
JournalStreamResult StreamJournal(const std::filesystem::path& path, const JournalLineSink& take,
                                  std::size_t lineBound = kJournalLineBound);
// Empty when the journal can be read (or is missing); what StreamJournal would say otherwise.
std::string JournalReadProblem(const std::filesystem::path& path);

struct JournalReadResult {
    std::vector<JournalEntry> entries;  // in file order
    std::size_t malformedLines = 0;     // skipped
    std::string error;                  // the file could not be opened; a missing file is empty
};
// The lines the filter takes, as StreamJournal reads them.
JournalReadResult ReadJournal(const std::filesystem::path& path, const JournalFilter& filter);

// "skipped 2 damaged lines of PATH": what a reader tells the operator.
std::string SkippedLinesNotice(std::size_t count, const std::filesystem::path& path);

}  // namespace velmora
