#include "net/private_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmora {
namespace {

// Makes the missing directories above `path` (not `path` itself) 0700.
bool MakeParents(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path.parent_path()) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::optional<std::string> NotOursAlone(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) {
        return "it is a symbolic link";
    }
    if (!S_ISDIR(status.st_mode)) {
        return "it is not a folder";
    }
    if (status.st_uid != ::geteuid()) {
        return "it belongs to another user, uid " + std::to_string(status.st_uid);
    }
    if ((status.st_mode & 077) != 0) {
        return "others may use it, mode " + ModeText(status.st_mode);
    }
    return std::nullopt;
}

PrivateDirectory OpenPrivateDirectory(const std::filesystem::path& path, MakeMissing make) {
    PrivateDirectory opened;
    const auto refuse = [&opened, &path](const std::string& why) {
        opened.problem = "the folder " + path.string() + " is refused: " + why;
        return std::move(opened);
    };
    const std::filesystem::path parent =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (make == MakeMissing::kYes && !MakeParents(path)) {
        return refuse(std::strerror(errno));
    }
    const std::string name = path.filename().string();
    if (name.empty()) {
        return refuse("it has no name");
    }
    const UniqueFd above(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above.valid()) {
        const int error = errno;
        opened.missing = error == ENOENT;
        return refuse(std::strerror(error));
    }
    if (make == MakeMissing::kYes && ::mkdirat(above.get(), name.c_str(), 0700) != 0 &&
        errno != EEXIST) {
        return refuse(std::strerror(errno));
    }
    opened.fd.reset(
        ::openat(above.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!opened.fd.valid()) {
        const int error = errno;
        opened.missing = error == ENOENT;
        // O_NOFOLLOW answers a link with ELOOP, or ENOTDIR beside O_DIRECTORY.
        if (::fstatat(above.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            if (const auto why = NotOursAlone(status)) {
                return refuse(*why);
            }
        }
        return refuse(std::strerror(error));
    }
    if (::fstat(opened.fd.get(), &status) != 0) {
        const int error = errno;
        opened.fd.reset();
        return refuse(std::strerror(error));
    }
    if (const auto why = NotOursAlone(status)) {
        opened.fd.reset();
        return refuse(*why);
    }
    return opened;
}

}  // namespace velmora
