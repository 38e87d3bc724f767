#pragma once

#include <string_view>

namespace velmora {

// The status line's word when the journal cannot be written.
inline constexpr std::string_view kJournalUnwritable = "The journal cannot be written";

}  // namespace velmora
