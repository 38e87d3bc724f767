#pragma once

#include <string>

namespace velmora {

// What the last command proved of one camera, as the table shows it: a tint for
// the row (one for verified, one for every other outcome), the text that leads
// the row's tooltip, such as "verified: as asked", and the outcome in words for
// the UPDATE cell ("OK", "failed"), so that no one needs the tint to tell.
struct RowMark {
    bool verified = false;
    std::string text;
    std::string cell;  // empty: the cell keeps its own text

    friend bool operator==(const RowMark&, const RowMark&) = default;
};

}  // namespace velmora
