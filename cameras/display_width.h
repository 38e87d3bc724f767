#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// The columns a terminal gives a UTF-8 text: East Asian wide and fullwidth
// characters (emoji among them) take two, combining marks and invisible format
// characters none, control characters none; a byte that is not UTF-8 takes
// one, as the replacement character a terminal draws for it.
std::size_t DisplayWidth(std::string_view text);

// The text as one cell of a table, so that its row stays one line: control
// characters are written as escapes ("\n", "\r", "\t", else "\x1b" or
// "\u0085"), and each byte that is not UTF-8 becomes U+FFFD.
std::string TableCellText(std::string_view text);

// The text with each byte that is not UTF-8, and each control character (C0,
// DEL, C1) that `kept` does not name, replaced by U+FFFD.
std::string ReplaceControls(std::string_view text, std::string_view kept);

}  // namespace velmora
