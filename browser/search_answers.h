#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "cameras/onvif_facts.h"
#include "net/answer_share.h"
#include "protocol/network_cards.h"

namespace velmora {

// Where a search puts what it hears: the window's table, or a command line's
// cameras, which need no view.
class SearchAnswers {
  public:
    virtual ~SearchAnswers() = default;
    // A search begins: the cameras of the last one are gone.
    virtual void StartSearch() = 0;
    // The cards the search goes out of, which the flags are judged by.
    virtual void SetSearchCards(LocalCards cards) = 0;
    // One batch, with the request it followed and the time since the search
    // began; returns how many cameras it listed that were not listed before.
    virtual std::size_t TakeAnswers(ReceivedAnswers answers, std::uint64_t round,
                                    std::chrono::milliseconds at) = 0;
    // One described ONVIF device; it is never acknowledged. Whether it listed
    // a camera not listed before.
    virtual bool TakeOnvif(const OnvifSighting& sighting) = 0;
};

}  // namespace velmora
