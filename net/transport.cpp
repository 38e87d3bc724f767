#include "net/transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "net/datagram_drain.h"
#include "net/socket_address.h"
#include "net/worker_stop.h"
#include "protocol/transport_messages.h"

namespace velmora {
namespace {

// Room beyond a record: a longer datagram arrives cut and is dropped.
constexpr std::size_t kDatagramRoom = 256;

}  // namespace

namespace {

// A holder that ends hands the port over within milliseconds; this long covers
// a busy machine, and past it a follower says so instead of waiting silently.
constexpr auto kTakeOverTime = std::chrono::seconds(3);
// A holder that has bound the port but not yet opened its share.
constexpr auto kHolderStartTime = std::chrono::milliseconds(250);
constexpr int kRetryMs = 10;
constexpr std::size_t kMaxFollowers = 32;

// The answer socket bound to the port, or the message why not.
TransportError BindAnswerPort(std::uint16_t port, UniqueFd& bound) {
    UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid()) {
        return std::string(kRecvSocketCreateFailed);
    }
    // The card each answer came on, too: a camera's requests go back out of it.
    DatagramDrain::PrepareSocket(socket.get());
    const sockaddr_in any = SocketAddress({0, 0, 0, 0}, port);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        return std::string(kRecvSocketBindFailed);
    }
    bound = std::move(socket);
    return std::nullopt;
}

// The 235- and 231-byte datagrams of a batch as records, each with its card
// and sender; a cut one is longer than any record and dropped.
ReceivedAnswers KeepAnswers(std::span<const DrainedDatagram> datagrams) {
    ReceivedAnswers batch;
    batch.packets.reserve(datagrams.size());
    batch.cards.reserve(datagrams.size());
    batch.sources.reserve(datagrams.size());
    for (const DrainedDatagram& datagram : datagrams) {
        if (datagram.cut()) {
            continue;
        }
        if (auto packet = SearchPacket::FromDatagram(datagram.bytes)) {
            batch.packets.push_back(*packet);
            batch.cards.push_back(datagram.card);
            batch.sources.push_back(datagram.source);
        }
    }
    return batch;
}

// Waits on the stop event alone for a moment; true when a stop came.
bool StopCameWithin(int wake, int milliseconds) {
    pollfd wait{wake, POLLIN, 0};
    return ::poll(&wait, 1, milliseconds) > 0;
}

}  // namespace

TransportError Receiver::BindOrFollow() {
    UniqueFd bound;
    TransportError error = BindAnswerPort(m_port, bound);
    if (!error) {
        m_socket = std::move(bound);
        m_holder.reset();
        m_following.store(false);
        return std::nullopt;
    }
    if (*error == kRecvSocketBindFailed && m_sharePath) {
        if (UniqueFd holder = ConnectToHolder(*m_sharePath); holder.valid()) {
            m_holder = std::move(holder);
            m_following.store(true);
            return std::nullopt;
        }
    }
    return error;
}

TransportError Receiver::StartReceiver(Handler handler, std::uint16_t port, Failure failure) {
    if (m_running.load()) {
        return std::nullopt;
    }
    if (m_thread.joinable()) {
        m_thread.join();  // one that ended by itself when its answers stopped
    }
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.valid()) {
        return std::string(kRecvSocketCreateFailed);
    }
    m_port = port;
    m_sharePath = AnswerSharePath(port);
    const auto deadline = std::chrono::steady_clock::now() + kHolderStartTime;
    TransportError error = BindOrFollow();
    while (error && *error == kRecvSocketBindFailed && m_sharePath &&
           std::chrono::steady_clock::now() < deadline) {
        StopCameWithin(wake.get(), kRetryMs);
        error = BindOrFollow();
    }
    if (error) {
        return error;
    }
    m_wake = std::move(wake);
    m_handler = std::move(handler);
    m_failure = std::move(failure);
    m_running.store(true);
    m_thread = std::thread([this] { ReceiveLoop(); });
    return std::nullopt;
}

void Receiver::StopReceiver() {
    if (!m_thread.joinable()) {
        return;
    }
    StopWorker(m_thread, m_running, m_wake);
    m_socket.reset();
    m_holder.reset();
    m_following.store(false);
    m_wake.reset();
    m_handler = nullptr;
    m_failure = nullptr;
}

void Receiver::ReceiveLoop() {
    while (m_running.load()) {
        const bool stopped = m_socket.valid() ? HoldPort() : FollowHolder();
        if (stopped) {
            break;
        }
        // The holder ended: bind the port, or follow whoever did first.
        if (!TakeOver()) {
            if (m_running.exchange(false) && m_failure) {
                m_failure(std::string(kRecvSocketBindFailed));
            }
            break;
        }
    }
}

bool Receiver::TakeOver() {
    const auto deadline = std::chrono::steady_clock::now() + kTakeOverTime;
    while (m_running.load()) {
        if (!BindOrFollow()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline ||
            StopCameWithin(m_wake.get(), kRetryMs)) {
            return false;
        }
    }
    return false;
}

bool Receiver::FollowHolder() {
    std::array<pollfd, 2> waits = {{{m_holder.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}}};
    ReceivedAnswers batch;
    while (m_running.load()) {
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return true;
        }
        if (waits[1].revents != 0) {
            return true;
        }
        ShareRead read = ShareRead::kNothing;
        while ((read = ReadFromHolder(m_holder.get(), batch)) == ShareRead::kAnswers) {
            m_handler(std::move(batch));
            batch = {};
        }
        if (read == ShareRead::kEnded) {
            m_holder.reset();
            m_following.store(false);
            return false;
        }
    }
    return true;
}

bool Receiver::HoldPort() {
    DatagramDrain drain(kDatagramRoom);
    UniqueFd listening = m_sharePath ? ListenForFollowers(*m_sharePath) : UniqueFd();
    std::vector<UniqueFd> followers;
    std::vector<pollfd> waits;
    while (m_running.load()) {
        waits.assign({{m_socket.get(), POLLIN, 0},
                      {m_wake.get(), POLLIN, 0},
                      {listening.valid() ? listening.get() : -1, POLLIN, 0}});
        for (const UniqueFd& follower : followers) {
            waits.push_back({follower.get(), POLLIN, 0});
        }
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (waits[1].revents != 0) {
            break;
        }
        // A follower sends nothing: anything readable is its end. Judged
        // before a new one joins, while the waits still match the followers.
        for (std::size_t i = followers.size(); i-- > 0;) {
            if (waits[3 + i].revents != 0) {
                followers.erase(followers.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (waits[2].revents != 0) {
            if (UniqueFd follower = AcceptFollower(listening.get());
                follower.valid() && followers.size() < kMaxFollowers) {
                followers.push_back(std::move(follower));
            }
        }
        if (waits[0].revents != 0) {
            // Everything queued before waiting again.
            drain.Drain(m_socket.get(), [&](std::span<const DrainedDatagram> datagrams) {
                HandOn(KeepAnswers(datagrams), followers);
                return m_running.load();
            });
        }
    }
    // The path goes while this process still holds the port, so it never
    // removes the share of a holder that came after it.
    if (listening.valid()) {
        ::unlink(m_sharePath->c_str());
    }
    return true;
}

void Receiver::HandOn(ReceivedAnswers&& batch, std::vector<UniqueFd>& followers) {
    if (batch.packets.empty()) {
        return;
    }
    if (!followers.empty()) {
        const std::vector<std::uint8_t> shared = EncodeAnswers(batch);
        std::erase_if(followers, [&](const UniqueFd& follower) {
            return SendToFollower(follower.get(), shared) == ShareSend::kGone;
        });
    }
    m_handler(std::move(batch));
}

}  // namespace velmora
