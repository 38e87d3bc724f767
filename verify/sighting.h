#pragma once

#include <chrono>
#include <cstdint>

#include "protocol/search_packet.h"

namespace velmora {

// One answer a camera gave after a request, and when: the judges look at every
// answer of the search that followed, not only at the one a table row keeps,
// since a camera may answer once more before it goes down.
struct Sighting {
    SearchPacket answer;  // answer.carriesRunTime() is false for the 231-byte form
    std::chrono::milliseconds sinceRequest{0};  // from the (first) request to this answer
    // The search request it came after: light searches count their requests
    // from 1; the answers of one whole search may all carry 0.
    std::uint64_t round = 0;
};

}  // namespace velmora
