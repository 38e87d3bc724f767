#include "journal/journal_file.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "journal/journal_lines.h"
#include "journal/journal_place.h"

namespace velmora {

std::filesystem::path DefaultJournalPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::filesystem::path base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::filesystem::path(home) / ".local" / "state";
    } else {
        return {};
    }
    return base / "velmora" / "journal.jsonl";
}

JournalWriter::JournalWriter(std::filesystem::path path, std::string program)
    : m_path(std::move(path)), m_program(std::move(program)) {}

std::optional<std::string> JournalWriter::Fail(const std::string& reason) {
    m_fd.reset();
    if (m_warned) {
        return std::nullopt;
    }
    m_warned = true;
    return "The journal " + m_path.string() + " cannot be written (" + reason +
           "); the command goes on without it.";
}

std::optional<std::string> JournalWriter::Append(JournalEntry entry) {
    if (m_path.empty()) {
        return Fail("no HOME or XDG_STATE_HOME");
    }
    if (!m_fd.valid()) {
        JournalFileOpen opened = OpenJournalToAppend(m_path);
        if (!opened.fd.valid()) {
            return Fail(opened.problem);
        }
        m_fd = std::move(opened.fd);
    }
    if (entry.time.empty()) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        entry.time =
            FormatUtcTime(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    entry.program = m_program;
    std::string line = FormatJournalLine(entry);
    if (!StartOnFreshLine(m_fd.get(), line)) {
        return Fail(std::strerror(errno));
    }
    ssize_t written = -1;
    do {
        written = ::write(m_fd.get(), line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        return Fail(std::strerror(errno));
    }
    if (static_cast<std::size_t>(written) != line.size()) {
        return Fail("a line was cut short");
    }
    return std::nullopt;
}

std::string SkippedLinesNotice(std::size_t count, const std::filesystem::path& path) {
    return "skipped " + std::to_string(count) +
           (count == 1 ? " damaged line of " : " damaged lines of ") + path.string();
}

namespace {

std::string CannotRead(const std::filesystem::path& path, const std::string& why) {
    return path.string() + ": cannot be read (" + why + ")";
}

}  // namespace

std::string JournalReadProblem(const std::filesystem::path& path) {
    const JournalFileOpen opened = OpenJournalToRead(path);
    return opened.fd.valid() || opened.missing ? std::string() : CannotRead(path, opened.problem);
}

JournalStreamResult StreamJournal(const std::filesystem::path& path, const JournalLineSink& take,
                                  std::size_t lineBound) {
    JournalStreamResult result;
    JournalFileOpen opened = OpenJournalToRead(path);
    if (!opened.fd.valid()) {
        if (!opened.missing) {
            result.error = CannotRead(path, opened.problem);
        }
        return result;
    }
    const auto each = [&](std::optional<std::string_view> line) {
        if (line && line->empty()) {
            return;
        }
        std::optional<JournalEntry> entry = line ? ParseJournalLine(*line) : std::nullopt;
        if (!entry) {
            ++result.malformedLines;
            return;
        }
        take(std::move(*entry), *line);
    };
    if (const auto error = ForEachLine(opened.fd.get(), lineBound, each)) {
        result.error = CannotRead(path, *error);
    }
    return result;
}

JournalReadResult ReadJournal(const std::filesystem::path& path, const JournalFilter& filter) {
    JournalReadResult result;
    const JournalStreamResult read =
        StreamJournal(path, [&](JournalEntry&& entry, std::string_view) {
            if (MatchesJournalFilter(entry, filter)) {
                result.entries.push_back(std::move(entry));
            }
        });
    result.malformedLines = read.malformedLines;
    result.error = read.error;
    return result;
}

}  // namespace velmora
