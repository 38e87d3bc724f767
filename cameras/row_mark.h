#pragma once

#include <string>

namespace velmora {

// What the last command proved of one camera, as the table shows it: a tint for
// the row (one for verified, one for every other outcome) and the text that
// leads the row's tooltip, such as "verified: as asked".
struct RowMark {
    bool verified = false;
    std::string text;

    friend bool operator==(const RowMark&, const RowMark&) = default;
};

}  // namespace velmora
