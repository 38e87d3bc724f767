#include "cli/password_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "onvif/keyring_entry.h"
#include "protocol/unique_fd.h"

namespace velmora::cli {
namespace {

// Longer than any password a camera takes; a file past it is read no further.
constexpr std::size_t kMaxPassword = 4096;

PasswordRead Refused(std::string message) {
    return PasswordRead(std::in_place_index<kPasswordRefused>, std::move(message));
}

// Up to the first newline or the end; a CR before the newline goes too.
PasswordRead ReadLine(int fd, const std::string& what) {
    std::string line;
    line.reserve(kMaxPassword + 1);  // never reallocated, so no copy is left behind
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            onvif::ScrubText(line);
            return Refused(what + ": cannot read: " + std::strerror(errno));
        }
        if (got == 0 || byte == '\n') {
            break;
        }
        if (line.size() == kMaxPassword) {
            onvif::ScrubText(line);
            return Refused(what + ": the password is longer than 4096 bytes");
        }
        line.push_back(byte);
    }
    byte = 0;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        return Refused(what + ": the password is empty");
    }
    return PasswordRead(std::in_place_index<kReadPassword>, std::move(line));
}

// Echo off while a terminal is read, set back however the read ends.
class NoEcho final {
  public:
    explicit NoEcho(int fd) : m_fd(fd) {
        if (::isatty(fd) == 1 && ::tcgetattr(fd, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
            m_active = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~NoEcho() {
        if (m_active) {
            ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        }
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;
    bool active() const { return m_active; }

  private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

void Say(int fd, std::string_view text) {
    if (fd >= 0) {
        (void)!::write(fd, text.data(), text.size());
    }
}

}  // namespace

PasswordRead ReadPasswordFile(const std::string& path) {
    const std::string what = "--password-file " + path;
    // O_NONBLOCK: a FIFO put in its place does not hang the open.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        if (errno == ELOOP) {
            return Refused(what + ": is a symbolic link; name the file itself");
        }
        return Refused(what + ": cannot open: " + std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return Refused(what + ": cannot read: " + std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return Refused(what + ": is a directory");
    }
    if (!S_ISREG(status.st_mode)) {
        return Refused(what + ": is not a plain file");
    }
    if (status.st_uid != ::geteuid()) {
        return Refused(what + ": belongs to another user");
    }
    if ((status.st_mode & 077) != 0) {
        return Refused(what + ": group or others may read or write it; chmod 600 it");
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return ReadLine(fd.get(), what);
}

PasswordRead ReadPasswordLine(int fd, int promptFd) {
    const NoEcho quiet(fd);
    if (quiet.active()) {
        Say(promptFd, "Password: ");
    }
    PasswordRead read = ReadLine(fd, "--password-stdin");
    if (quiet.active()) {
        Say(promptFd, "\n");  // the Enter typed was not echoed either
    }
    return read;
}

}  // namespace velmora::cli
