#include "net/answer_share.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "net/private_directory.h"

namespace velmora {
namespace {

constexpr std::size_t kAnswerBytes = sizeof(std::uint32_t) + 4 + 1 + kPacketSize;
// Room for a few hundred batches while a follower's thread is scheduled out.
constexpr int kFollowerBufferBytes = 4 * 1024 * 1024;
constexpr int kMaxPending = 16;
// One batch of the receiver is at most 64 answers.
constexpr std::size_t kLargestBatch = 64 * kAnswerBytes;

// Ours alone: a directory (not a link) owned by this user that nobody else
// may enter.
bool OnlyOurs(const std::string& directory) {
    struct stat status {};
    return ::lstat(directory.c_str(), &status) == 0 && !NotOursAlone(status);
}

bool PeerIsUs(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

std::optional<sockaddr_un> AddressOf(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

std::string DirectoryOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

UniqueFd NewSocket() {
    return UniqueFd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

}  // namespace

std::optional<std::string> AnswerSharePath(std::uint16_t port) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Not /tmp: a place others can write is no place for a socket they must not reach.
    if (runtime == nullptr || runtime[0] != '/') {
        return std::nullopt;
    }
    struct stat status {};
    if (::stat(runtime, &status) != 0 || status.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    struct stat network {};
    if (::stat("/proc/self/ns/net", &network) != 0) {
        network.st_ino = 0;
    }
    const std::string directory = std::string(runtime) + "/velmora";
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    if (!OnlyOurs(directory)) {
        return std::nullopt;
    }
    std::string path = directory + "/answers-" + std::to_string(port) + "-" +
                       std::to_string(static_cast<unsigned long long>(network.st_ino));
    if (!AddressOf(path)) {
        return std::nullopt;
    }
    return path;
}

UniqueFd ListenForFollowers(const std::string& path) {
    const auto address = AddressOf(path);
    UniqueFd fd = NewSocket();
    if (!address || !fd.valid() || !OnlyOurs(DirectoryOf(path))) {
        return {};
    }
    // Only the holder of the answer port gets here, so a socket at the path is
    // one an ended holder left behind.
    ::unlink(path.c_str());
    // The mode the socket's file is made with, whatever the umask.
    ::fchmod(fd.get(), 0600);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return {};
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd.get(), kMaxPending) != 0) {
        ::unlink(path.c_str());
        return {};
    }
    return fd;
}

UniqueFd AcceptFollower(int listening) {
    UniqueFd follower(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!follower.valid() || !PeerIsUs(follower.get())) {
        return {};
    }
    const int size = kFollowerBufferBytes;
    if (::setsockopt(follower.get(), SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0) {
        ::setsockopt(follower.get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    return follower;
}

std::vector<std::uint8_t> EncodeAnswers(const ReceivedAnswers& answers) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(answers.packets.size() * kAnswerBytes);
    for (std::size_t i = 0; i < answers.packets.size(); ++i) {
        const std::uint32_t card = i < answers.cards.size() ? answers.cards[i] : 0;
        const auto* cardBytes = reinterpret_cast<const std::uint8_t*>(&card);
        bytes.insert(bytes.end(), cardBytes, cardBytes + sizeof card);
        const Ipv4Address source = i < answers.sources.size() ? answers.sources[i] : Ipv4Address{};
        bytes.insert(bytes.end(), source.begin(), source.end());
        bytes.push_back(answers.packets[i].carriesRunTime() ? 0 : 1);
        const auto& record = answers.packets[i].bytes();
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

ShareSend SendToFollower(int follower, std::span<const std::uint8_t> batch) {
    if (::send(follower, batch.data(), batch.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
        return ShareSend::kSent;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS ? ShareSend::kDropped
                                                                       : ShareSend::kGone;
}

UniqueFd ConnectToHolder(const std::string& path) {
    const auto address = AddressOf(path);
    UniqueFd fd = NewSocket();
    if (!address || !fd.valid() || !OnlyOurs(DirectoryOf(path))) {
        return {};
    }
    // A local connect completes at once or not at all, even non-blocking.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        !PeerIsUs(fd.get())) {
        return {};
    }
    return fd;
}

ShareRead ReadFromHolder(int holder, ReceivedAnswers& answers) {
    std::vector<std::uint8_t> buffer(kLargestBatch + 1);
    const ssize_t length = ::recv(holder, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (length < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? ShareRead::kNothing
                                                                         : ShareRead::kEnded;
    }
    if (length == 0) {
        return ShareRead::kEnded;
    }
    answers.packets.clear();
    answers.cards.clear();
    answers.sources.clear();
    const auto size = static_cast<std::size_t>(length);
    // Only the holder, this user's own process, writes here; a malformed batch
    // is dropped whole all the same.
    if (size % kAnswerBytes != 0 || size > kLargestBatch) {
        return ShareRead::kNothing;
    }
    for (std::size_t at = 0; at < size; at += kAnswerBytes) {
        std::uint32_t card = 0;
        std::memcpy(&card, buffer.data() + at, sizeof card);
        Ipv4Address source{};
        std::memcpy(source.data(), buffer.data() + at + sizeof card, source.size());
        const std::size_t flagAt = at + sizeof card + source.size();
        const bool isShort = buffer[flagAt] != 0;
        const std::span<const std::uint8_t> record(buffer.data() + flagAt + 1,
                                                   isShort ? kShortPacketSize : kPacketSize);
        if (auto packet = SearchPacket::FromDatagram(record)) {
            answers.packets.push_back(*packet);
            answers.cards.push_back(card);
            answers.sources.push_back(source);
        }
    }
    return answers.packets.empty() ? ShareRead::kNothing : ShareRead::kAnswers;
}

}  // namespace velmora
