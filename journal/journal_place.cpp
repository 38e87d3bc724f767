#include "journal/journal_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/private_directory.h"

namespace velmora {
namespace {

JournalFileOpen OpenInFolder(const std::filesystem::path& path, MakeMissing make, int flags) {
    JournalFileOpen opened;
    PrivateDirectory folder = OpenPrivateDirectory(path.parent_path(), make);
    if (!folder.fd.valid()) {
        opened.problem = std::move(folder.problem);
        opened.missing = folder.missing;
        return opened;
    }
    const std::string name = path.filename().string();
    // Non-blocking: a FIFO put in the file's place must not hold the command.
    opened.fd.reset(
        ::openat(folder.fd.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat status {};
    if (!opened.fd.valid()) {
        const int error = errno;
        opened.missing = error == ENOENT;
        opened.problem = error == ELOOP ? name + " is a symbolic link" : std::strerror(error);
        return opened;
    }
    if (::fstat(opened.fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        opened.fd.reset();
        opened.problem = name + " is not a regular file";
    }
    return opened;
}

}  // namespace

JournalFileOpen OpenJournalToAppend(const std::filesystem::path& path) {
    // Read as well as write: the file's last byte is read before each line.
    return OpenInFolder(path, MakeMissing::kYes, O_RDWR | O_APPEND | O_CREAT);
}

JournalFileOpen OpenJournalToRead(const std::filesystem::path& path) {
    return OpenInFolder(path, MakeMissing::kNo, O_RDONLY);
}

bool StartOnFreshLine(int fd, std::string& line) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return false;
    }
    if (status.st_size == 0) {
        return true;
    }
    char last = 0;
    ssize_t got = -1;
    do {
        got = ::pread(fd, &last, 1, status.st_size - 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) {
        return false;
    }
    if (last != '\n') {
        line.insert(line.begin(), '\n');
    }
    return true;
}

}  // namespace velmora
