#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// The cameras parse exactly this multipart form, quirks included: the part's
// delimiter and headers follow the request headers without an empty line, and
// the body after the head is the file, the closing delimiter and four zero bytes.
inline constexpr std::string_view kUploadBoundary = "---------------------------7e02562851ee6";
inline constexpr std::string_view kUploadDelimiterLine =
    "-----------------------------7e02562851ee6";
inline constexpr std::string_view kUploadClosingDelimiter =
    "\r\n-----------------------------7e02562851ee6--\r\n";
inline constexpr std::string_view kUploadTail{
    "\r\n-----------------------------7e02562851ee6--\r\n\0\0\0\0", 52};
inline constexpr std::size_t kUploadTailSize = 52;
inline constexpr std::size_t kFirstPacketSize = 1460;
inline constexpr std::size_t kChunkSize = 1452;
// Content-Length is a 32-bit signed number that counts the file and the tail.
inline constexpr std::uint64_t kMaxFirmwareSize = 0x7FFFFFFFu - kUploadTailSize;

// The request head, filled with host, host, file length + 52 and the file name.
std::string FormatUploadHead(std::string_view host, std::uint64_t fileLength,
                             std::string_view fileName);

// Refusals before anything is sent: the operator's message, or nothing.
std::optional<std::string> CheckFirmwareSize(std::uint64_t fileLength);
// The name goes between double quotes on a header line.
std::optional<std::string> CheckFirmwareName(std::string_view fileName);

// How the request is cut into writes: the first packet (head and the file's
// beginning, 1460 bytes when the head is shorter than 1452), then the body (the
// rest of the file and the tail) in chunks of at most 1452 bytes. A file shorter
// than the first packet's room travels whole in the first packet, unpadded.
struct UploadLayout {
    std::size_t headLength = 0;
    std::uint64_t fileLength = 0;
    std::size_t firstFileBytes = 0;
    std::size_t firstPacketLength = 0;
    std::uint64_t bodyLength = 0;

    std::uint64_t totalLength() const { return firstPacketLength + bodyLength; }
    std::uint64_t chunkCount() const { return (bodyLength + kChunkSize - 1) / kChunkSize; }
};
UploadLayout PlanUpload(std::size_t headLength, std::uint64_t fileLength);

// One write of the request: write 0 is the first packet, write k > 0 is body
// chunk k - 1. Offsets count from the first byte of the head.
struct UploadWrite {
    std::uint64_t offset = 0;
    std::size_t length = 0;
};

// The whole request as one byte sequence over a file held elsewhere, so that
// many uploads of one file share its bytes.
class UploadRequest final {
  public:
    UploadRequest(std::string head, std::span<const std::uint8_t> file);

    const std::string& head() const { return m_head; }
    const UploadLayout& layout() const { return m_layout; }
    std::uint64_t size() const { return m_layout.totalLength(); }
    std::uint64_t writeCount() const { return 1 + m_layout.chunkCount(); }
    UploadWrite write(std::uint64_t index) const;

    // Calls visit(std::span<const std::uint8_t>) for the contiguous pieces of
    // [offset, offset + length), in order; at most three pieces.
    template <class Visit>
    void VisitBytes(std::uint64_t offset, std::uint64_t length, Visit&& visit) const {
        const std::uint64_t end = offset + length;
        const std::uint64_t fileStart = m_head.size();
        const std::uint64_t tailStart = fileStart + m_file.size();
        auto piece = [&](std::uint64_t from, std::uint64_t to, const std::uint8_t* base,
                         std::uint64_t baseOffset) {
            const std::uint64_t a = std::max(offset, from);
            const std::uint64_t b = std::min(end, to);
            if (a < b) {
                visit(std::span<const std::uint8_t>(base + (a - baseOffset), b - a));
            }
        };
        piece(0, fileStart, reinterpret_cast<const std::uint8_t*>(m_head.data()), 0);
        piece(fileStart, tailStart, m_file.data(), fileStart);
        piece(tailStart, tailStart + kUploadTailSize,
              reinterpret_cast<const std::uint8_t*>(kUploadTail.data()), tailStart);
    }

  private:
    std::string m_head;
    std::span<const std::uint8_t> m_file;
    UploadLayout m_layout;
};

// The upload percentage: bytes written (head and tail included) over the file
// length, truncated, and never above 100, so that 100 is reported exactly once
// whatever the file's size. It is reported only when it rises.
class UploadPercentRule final {
  public:
    static int Percent(std::uint64_t sent, std::uint64_t total);

    // The new percentage when it rose above the last one.
    std::optional<int> Rise(std::uint64_t sent, std::uint64_t total);
    int last() const { return m_last; }
    void setLast(int percent) { m_last = percent; }

  private:
    int m_last = 0;
};

}  // namespace velmora
