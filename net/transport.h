#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/answer_share.h"
#include "net/local_addresses.h"
#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"
#include "protocol/wire_constants.h"

namespace velmora {

// An error message for the operator, or nothing on success.
using TransportError = std::optional<std::string>;

// The send half: lives as long as the window; one datagram per local address.
class SendSocket final {
  public:
    explicit SendSocket(LocalAddressSource source, std::uint16_t port = kRequestPort)
        : m_source(std::move(source)), m_port(port) {}

    TransportError OpenSendSocket();
    bool isOpen() const { return m_fd.valid(); }
    // Sends the record to the group once from every address of every chosen
    // card, with the multicast interface set to that address. A failure on one
    // address does not stop the next. Without a socket nothing is sent and
    // nothing is said.
    TransportError SendPacket(const SearchPacket& packet) const;
    // A request to one camera: once, out of the card it answered on only, so
    // that no other network hears it. A card not searched from (or 0, not
    // known) sends as SendPacket does.
    TransportError SendPacketOn(const SearchPacket& packet, CardIndex card) const;
    const LocalAddressSource& source() const { return m_source; }
    // The cards as last read (at most a second ago).
    const LocalCardsResult& Cards() const;

  private:
    void SendFrom(const SearchPacket& packet, CardIndex card, const Ipv4Address& address) const;

    LocalAddressSource m_source;
    std::uint16_t m_port;
    UniqueFd m_fd;
    // Reading the interface list costs a netlink round trip; thousands of
    // acknowledgements a second share one reading for a short while.
    mutable LocalCardsResult m_cards;
    mutable std::chrono::steady_clock::time_point m_cardsRead;
    // The multicast interface the socket has now.
    mutable std::optional<std::pair<CardIndex, Ipv4Address>> m_interfaceSet;
};

// The receive half: lives as long as one search. A thread of its own drains the
// socket and hands over every 235- or 231-byte datagram as a 235-byte record,
// in arrival order, in batches, each with the card it arrived on.
// Only one process can bind the answer port: the receiver that holds it shares
// every batch with this user's other receivers (answer_share.h), and one that
// finds the port taken takes its answers from the holder instead. When the
// holder ends, its followers bind the port themselves, one of them holding it
// for the rest.
class Receiver final {
  public:
    using Handler = std::function<void(ReceivedAnswers&&)>;
    // The operator's message when the answers stopped for good: the holder
    // ended and the port could be neither bound nor followed again.
    using Failure = std::function<void(const std::string&)>;

    Receiver() = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { StopReceiver(); }

    // The handler and the failure run on the receive thread.
    TransportError StartReceiver(Handler handler, std::uint16_t port = kAnswerPort,
                                 Failure failure = {});
    // Ends the thread at once, even while no datagram arrives.
    void StopReceiver();
    bool running() const { return m_running.load(); }
    // Whether the answers come from another process that holds the port.
    bool following() const { return m_following.load(); }

  private:
    void ReceiveLoop();
    // Each returns when asked to stop (true) or, following, when the holder ended.
    bool HoldPort();
    bool FollowHolder();
    // Binds the port or connects to whoever holds it now, within a time-out;
    // false when neither worked or a stop came.
    bool TakeOver();
    TransportError BindOrFollow();
    // Shares a batch with the followers (dropping those gone) and hands it on.
    void HandOn(ReceivedAnswers&& batch, std::vector<UniqueFd>& followers);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_following{false};
    std::uint16_t m_port = kAnswerPort;
    std::optional<std::string> m_sharePath;
    UniqueFd m_socket;  // the answer port, while held
    UniqueFd m_holder;  // the holder's share socket, while following
    UniqueFd m_wake;
    Handler m_handler;
    Failure m_failure;
    std::thread m_thread;
};

}  // namespace velmora
