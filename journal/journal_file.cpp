#include "journal/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace velmora {
namespace {

// Creates the missing directories of `directory` with mode 0700.
bool MakePrivateDirectories(const std::filesystem::path& directory) {
    std::filesystem::path partial;
    for (const auto& part : directory) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

}  // namespace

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
        if (!MakePrivateDirectories(m_path.parent_path())) {
            return Fail(std::strerror(errno));
        }
        m_fd.reset(::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (!m_fd.valid()) {
            return Fail(std::strerror(errno));
        }
    }
    if (entry.time.empty()) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        entry.time =
            FormatUtcTime(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    entry.program = m_program;
    const std::string line = FormatJournalLine(entry);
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

JournalReadResult ReadJournal(const std::filesystem::path& path, const JournalFilter& filter,
                              JournalTexts texts) {
    JournalReadResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            result.error = path.string() + ": cannot be read";
        }
        return result;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::optional<JournalEntry> entry = ParseJournalLine(line);
        if (!entry) {
            ++result.malformedLines;
            continue;
        }
        if (MatchesJournalFilter(*entry, filter)) {
            result.entries.push_back(std::move(*entry));
            if (texts == JournalTexts::kKeep) {
                result.texts.push_back(line);
            }
        }
    }
    return result;
}

}  // namespace velmora
