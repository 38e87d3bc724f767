#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::onvif {

// One HTTP/1.1 reply as the device service sent it, the parts a SOAP call reads.
struct HttpReply {
    int status = 0;
    std::vector<std::string> wwwAuthenticate;  // every such header, in order
    std::vector<std::uint8_t> body;            // de-chunked
};

// How one SOAP exchange ended: the reply, or why there is none.
enum class HttpFailure : std::uint8_t { kNone, kRefused, kTimedOut, kReset, kTooLarge, kMalformed };
struct SoapHttpResult {
    HttpFailure failure = HttpFailure::kNone;
    std::string error;  // "connection refused", "timed out", ...: never a header's value
    HttpReply reply;
};

// Reads one reply as it arrives: its head bounded by kMaxHead, its body by
// `maxBody`, framed by Content-Length, chunked or the connection's close.
class HttpReplyReader final {
  public:
    static constexpr std::size_t kMaxHead = 16 * 1024;
    enum class State : std::uint8_t { kMore, kDone, kTooLarge, kMalformed };

    explicit HttpReplyReader(std::size_t maxBody) : m_maxBody(maxBody) {}

    State Feed(std::span<const std::uint8_t> bytes);
    // The peer closed: a close-delimited body ends here, any other is cut short.
    State Closed();
    State state() const { return m_state; }
    const HttpReply& reply() const { return m_reply; }
    // The connection ended cleanly before the reply did.
    bool cutShort() const { return m_cutShort; }

  private:
    enum class Framing : std::uint8_t { kLength, kChunked, kClose };
    enum class Stage : std::uint8_t { kHead, kBody, kChunkSize, kChunkData, kChunkEnd, kTrailer };

    State Step();
    State StepOnce();
    State ReadChunkEnd();
    State ReadHead();
    State ReadHeader(const std::string& line);
    State ReadChunkSize();
    State ReadChunkData();
    State ReadLine(std::string& line);
    State Take(std::size_t wanted);
    State Fail(State why) { return m_state = why; }

    std::size_t m_maxBody;
    State m_state = State::kMore;
    Stage m_stage = Stage::kHead;
    Framing m_framing = Framing::kClose;
    std::size_t m_remaining = 0;  // of the body or the chunk
    bool m_haveLength = false;
    bool m_cutShort = false;
    std::string m_pending;  // bytes received, not yet consumed
    std::size_t m_headBytes = 0;
    HttpReply m_reply;
};

}  // namespace velmora::onvif
