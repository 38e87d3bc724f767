#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "camsim/sha256.h"

namespace velmora::camsim {

// What a camera reads from the head of an upload, up to its empty line.
struct UploadHead {
    std::string requestLine;
    std::uint64_t contentLength = 0;
    std::string boundary;  // from the request's Content-Type
    bool expectContinue = false;
    // The cameras' own form: the part's delimiter and headers come right after
    // the request headers, so the body is the file itself.
    bool partInHead = false;
    std::string partDisposition;
    std::string partContentType;
};

// Reads the head, its final empty line included. Returns the error, or nothing.
std::optional<std::string> ParseUploadHead(std::string_view head, UploadHead& out);

struct UploadCheck {
    bool ok = false;    // exactly the form the cameras take
    std::string form;   // "camera", "multipart" (a standard form) or "invalid"
    std::string error;  // why it is not the cameras' form
    std::string fileName;
    std::uint64_t fileSize = 0;
    std::string sha256;  // of the file's bytes as received
};

// Follows the body as it arrives, Content-Length bytes in all: hashes the file
// without keeping it, and checks what surrounds it.
class UploadBodyReader final {
  public:
    // Without `hash` the SHA-256 stays empty: for timing the uploader alone.
    explicit UploadBodyReader(UploadHead head, bool hash = true);

    std::uint64_t remaining() const { return m_head.contentLength - m_read; }
    // Takes at most remaining() bytes; the rest is not part of this upload.
    void Feed(std::span<const std::uint8_t> bytes);
    UploadCheck Finish();

  private:
    void FeedPreamble(std::span<const std::uint8_t>& bytes);
    void FeedFile(std::span<const std::uint8_t>& bytes);

    UploadHead m_head;
    std::uint64_t m_read = 0;
    bool m_inPreamble;  // a standard form's part headers, before the file
    std::string m_preamble;
    std::string m_closing;  // the expected bytes after the file
    std::uint64_t m_fileStart = 0;
    std::uint64_t m_fileSize = 0;
    std::string m_after;  // the bytes received after the file
    std::string m_error;
    bool m_hashing;
    Sha256 m_hash;
};

}  // namespace velmora::camsim
