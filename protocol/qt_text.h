#pragma once

#include <string_view>

#include <QString>

namespace velmora {

// The product's own texts (captions, object names, messages, the wire's texts)
// are ASCII; read as Latin-1 every byte is one character, so nothing can fail.
inline QString QStringFromLatin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Texts from outside that may hold any UTF-8: a plan's labels, a reason built
// around a file name. An invalid sequence becomes U+FFFD rather than failing.
inline QString QStringFromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace velmora
