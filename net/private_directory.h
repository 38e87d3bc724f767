#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "protocol/unique_fd.h"

namespace velmora {

// Why a directory is not this user's alone, or nothing when it is: ours and
// a directory (not a link) that nobody else may read, enter or write.
std::optional<std::string> NotOursAlone(const struct stat& status);

struct PrivateDirectory {
    UniqueFd fd;           // O_DIRECTORY, opened without following a link
    std::string problem;   // why not, when fd is invalid
    bool missing = false;  // it does not exist (and was not to be made)
};

enum class MakeMissing { kNo, kYes };
// Opens the directory at `path`, refusing a link and one that is not ours
// alone. With kYes the missing directories are made 0700 first.
PrivateDirectory OpenPrivateDirectory(const std::filesystem::path& path, MakeMissing make);

}  // namespace velmora
