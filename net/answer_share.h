#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/network_cards.h"
#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"

namespace velmora {

// Answers as they arrived, each with the card it came on (0 where the system
// did not say) and the address it came from (0.0.0.0 where not known):
// cards[i] and sources[i] belong to packets[i]. Two devices that answer with
// one MAC differ only by their source.
struct ReceivedAnswers {
    std::vector<SearchPacket> packets;
    std::vector<CardIndex> cards;
    std::vector<Ipv4Address> sources;
};

// Only one process can hold the answer port. The one that does shares every
// answer with the others of this user through a local socket in
// $XDG_RUNTIME_DIR/velmora (mode 0700, the socket 0600, each peer's uid
// checked both ways). The path names the port and the network namespace:
// two namespaces have two answer ports, and one runtime directory.
// Nothing when there is no place that only this user can reach.
std::optional<std::string> AnswerSharePath(std::uint16_t port);

// The holder's side: a listening socket at the path, replacing one left by a
// holder that ended without removing it; invalid when it cannot be made.
UniqueFd ListenForFollowers(const std::string& path);
// A follower that connected, when it runs as this user; invalid otherwise.
UniqueFd AcceptFollower(int listening);
// One batch in the share's form: per answer the card, the source address,
// whether it was the short answer, and its 235 bytes.
std::vector<std::uint8_t> EncodeAnswers(const ReceivedAnswers& answers);
enum class ShareSend { kSent, kDropped, kGone };
// Never waits: a follower that does not keep up loses the batch, as a full
// receive buffer would lose datagrams.
ShareSend SendToFollower(int follower, std::span<const std::uint8_t> batch);

// The follower's side: connected to the holder when it runs as this user.
UniqueFd ConnectToHolder(const std::string& path);
enum class ShareRead { kAnswers, kNothing, kEnded };
// Reads one batch without waiting; kEnded when the holder has gone.
ShareRead ReadFromHolder(int holder, ReceivedAnswers& answers);

}  // namespace velmora
