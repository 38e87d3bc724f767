#pragma once

#include <filesystem>
#include <string>

#include "protocol/unique_fd.h"

namespace velmora {

// The journal's file, opened inside its folder without following a link,
// and only when that folder is this user's alone.
struct JournalFileOpen {
    UniqueFd fd;
    std::string problem;   // why not, when fd is invalid
    bool missing = false;  // for reading: there is no journal yet
};

// Makes the folder 0700 and the file 0600 when missing; the descriptor
// reads too, for StartOnFreshLine.
JournalFileOpen OpenJournalToAppend(const std::filesystem::path& path);
JournalFileOpen OpenJournalToRead(const std::filesystem::path& path);

// A write cut short (a full disk) leaves a line without its line feed; the
// next line starts on a line of its own, in the same write, so it is kept.
// Returns false when the file's end cannot be read.
bool StartOnFreshLine(int fd, std::string& line);

}  // namespace velmora
