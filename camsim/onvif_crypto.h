#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::camsim {

// The digests and encodings a camera's logins use, all from OpenSSL's libcrypto.
std::string Sha1(std::string_view bytes);  // the 20 raw bytes
std::string Md5Hex(std::string_view bytes);
std::string Sha256Hex(std::string_view bytes);
std::string Base64(std::string_view bytes);
// nullopt when the text is not Base64.
std::optional<std::string> FromBase64(std::string_view text);
// Lower-case hexadecimal of `count` unpredictable bytes.
std::string RandomHex(std::size_t count);
// Equal contents, compared in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace velmora::camsim
