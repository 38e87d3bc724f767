#include "cameras/display_width.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include "cameras/display_width_ranges.h"

namespace velmora {
namespace {

struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 1;
    bool valid = false;
};

// One code point of strict UTF-8 at `at`: overlong forms, surrogates and
// values past U+10FFFF are invalid, and an invalid start takes one byte.
Decoded DecodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {};
    }
    if (text.size() - at < length) {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return {};
        }
        value = (value << 6) | (byte(k) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {};
    }
    return {value, length, true};
}

bool IsControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

bool InRanges(std::span<const CodePointRange> ranges, char32_t codePoint) {
    const auto after = std::upper_bound(
        ranges.begin(), ranges.end(), codePoint,
        [](char32_t value, const CodePointRange& range) { return value < range.first; });
    return after != ranges.begin() && codePoint <= std::prev(after)->last;
}

std::size_t CodePointWidth(char32_t codePoint) {
    if (IsControl(codePoint)) {
        return 0;
    }
    if (codePoint < 0x300) {
        return 1;  // Latin text needs no search
    }
    if (InRanges(kZeroWidthRanges, codePoint)) {
        return 0;
    }
    return InRanges(kWideRanges, codePoint) ? 2 : 1;
}

void AppendEscape(std::string& out, char32_t control) {
    switch (control) {
        case U'\n':
            out += "\\n";
            return;
        case U'\r':
            out += "\\r";
            return;
        case U'\t':
            out += "\\t";
            return;
        default:
            break;
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    out += control < 0x80 ? "\\x" : "\\u00";
    out += kHex[(control >> 4) & 0xF];
    out += kHex[control & 0xF];
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = DecodeAt(text, at);
        width += decoded.valid ? CodePointWidth(decoded.codePoint) : 1;
        at += decoded.length;
    }
    return width;
}

std::string TableCellText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = DecodeAt(text, at);
        if (!decoded.valid) {
            out += "\xEF\xBF\xBD";
        } else if (IsControl(decoded.codePoint)) {
            AppendEscape(out, decoded.codePoint);
        } else {
            out.append(text.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return out;
}

std::string ReplaceControls(std::string_view text, std::string_view kept) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = DecodeAt(text, at);
        const bool keep =
            decoded.valid &&
            (!IsControl(decoded.codePoint) ||
             (decoded.codePoint < 0x80 && kept.find(text[at]) != std::string_view::npos));
        out += keep ? text.substr(at, decoded.length) : "\xEF\xBF\xBD";
        at += decoded.length;
    }
    return out;
}

}  // namespace velmora
