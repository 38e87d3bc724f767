#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_entry.h"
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

struct JournalReadResult {
    std::vector<JournalEntry> entries;  // in file order
    std::size_t malformedLines = 0;     // skipped
    std::string error;                  // the file could not be opened; a missing file is empty
    std::vector<std::string> texts;     // each entry's line as stored, with JournalTexts::kKeep
};

enum class JournalTexts { kDrop, kKeep };
// Reads through the folder the writer checks, never through a link; a
// folder others may use is an error, as is a file that cannot be read.
JournalReadResult ReadJournal(const std::filesystem::path& path, const JournalFilter& filter,
                              JournalTexts texts = JournalTexts::kDrop);

// "skipped 2 damaged lines of PATH": what a reader tells the operator.
std::string SkippedLinesNotice(std::size_t count, const std::filesystem::path& path);

}  // namespace velmora
