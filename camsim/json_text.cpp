/*
 * Builds a flat JSON object in one growing string: a setter appends the key, then the value, and
 * returns the object so that calls chain.
 */
#include "camsim/json_text.h"

namespace velmora::camsim {

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void JsonObject::key(std::string_view name) {
    // The text starts as "{", so a size above 1 means a member is already there and a comma must
    // come first.
    if (m_text.size() > 1) {
        m_text += ", ";
    }
    AppendJsonString(m_text, name);
    m_text += ": ";
}

JsonObject& JsonObject::text(std::string_view key, std::string_view value) {
    this->key(key);
    AppendJsonString(m_text, value);
    return *this;
}

JsonObject& JsonObject::number(std::string_view key, std::int64_t value) {
    this->key(key);
    m_text += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view key, bool value) {
    this->key(key);
    m_text += value ? "true" : "false";
    return *this;
}

}  // namespace velmora::camsim
