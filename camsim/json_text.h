#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::camsim {

// Builds one flat JSON object; the log and the camera listing are lines of these.
class JsonObject final {
  public:
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& number(std::string_view key, std::int64_t value);
    JsonObject& boolean(std::string_view key, bool value);
    // The object's text, without a line end.
    std::string str() const { return m_text + '}'; }

  private:
    void key(std::string_view name);

    std::string m_text = "{";
};

// Bytes of a camera's version text may be anything: control characters and
// bytes above 127 are escaped (as Latin-1 code points) so the line stays valid.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace velmora::camsim
