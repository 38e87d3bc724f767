#include "onvif/http_reply.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace velmora::onvif {
namespace {

// A chunk-size line with its extensions; longer is no honest chunk header.
constexpr std::size_t kMaxChunkLine = 1024;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool ReadNumber(std::string_view text, std::size_t& value, int base) {
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

HttpReplyReader::State HttpReplyReader::Feed(std::span<const std::uint8_t> bytes) {
    if (m_state != State::kMore) {
        return m_state;
    }
    m_pending.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Step();
}

HttpReplyReader::State HttpReplyReader::Closed() {
    if (m_state != State::kMore) {
        return m_state;
    }
    if (m_stage == Stage::kBody && m_framing == Framing::kClose) {
        return m_state = State::kDone;
    }
    m_cutShort = true;
    return Fail(State::kMalformed);
}

HttpReplyReader::State HttpReplyReader::Step() {
    for (;;) {
        const std::size_t before = m_pending.size();
        const Stage stageBefore = m_stage;
        if (const State step = StepOnce(); step != State::kMore) {
            return m_state = step;
        }
        if (m_stage == Stage::kBody && m_framing == Framing::kLength && m_remaining == 0) {
            return m_state = State::kDone;
        }
        if (m_pending.size() == before && m_stage == stageBefore) {
            return State::kMore;  // waits for bytes
        }
    }
}

HttpReplyReader::State HttpReplyReader::StepOnce() {
    switch (m_stage) {
        case Stage::kHead:
            return ReadHead();
        case Stage::kBody:
            return Take(m_framing == Framing::kClose ? m_pending.size() : m_remaining);
        case Stage::kChunkSize:
            return ReadChunkSize();
        case Stage::kChunkData:
            return ReadChunkData();
        case Stage::kChunkEnd:
        case Stage::kTrailer:
            return ReadChunkEnd();
    }
    return State::kMalformed;
}

HttpReplyReader::State HttpReplyReader::ReadChunkEnd() {
    std::string line;
    const State read = ReadLine(line);
    if (read != State::kDone) {
        return read;
    }
    if (m_stage == Stage::kTrailer) {
        return line.empty() ? State::kDone : State::kMore;  // trailers are not read
    }
    if (!line.empty()) {
        return State::kMalformed;
    }
    m_stage = Stage::kChunkSize;
    return State::kMore;
}

HttpReplyReader::State HttpReplyReader::ReadLine(std::string& line) {
    const auto end = m_pending.find('\n');
    const std::size_t bound = m_stage == Stage::kHead ? kMaxHead - m_headBytes : kMaxChunkLine;
    if (end == std::string::npos) {
        return m_pending.size() > bound ? State::kTooLarge : State::kMore;
    }
    if (end + 1 > bound) {
        return State::kTooLarge;
    }
    line.assign(m_pending, 0, end);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (m_stage == Stage::kHead) {
        m_headBytes += end + 1;
    }
    m_pending.erase(0, end + 1);
    return State::kDone;
}

HttpReplyReader::State HttpReplyReader::ReadHead() {
    std::string line;
    while (true) {
        const State read = ReadLine(line);
        if (read != State::kDone) {
            return read;
        }
        if (m_reply.status == 0) {
            // "HTTP/1.1 200 OK"
            std::string_view status(line);
            if (!status.starts_with("HTTP/1.") || status.size() < 12 || status[8] != ' ' ||
                !ReadNumber(status.substr(9, 3), m_remaining, 10) ||
                (status.size() > 12 && status[12] != ' ')) {
                return State::kMalformed;
            }
            m_reply.status = static_cast<int>(m_remaining);
            m_remaining = 0;
            continue;
        }
        if (!line.empty()) {
            if (const State header = ReadHeader(line); header != State::kMore) {
                return header;
            }
            continue;
        }
        if (m_reply.status >= 100 && m_reply.status < 200) {
            m_reply = {};  // an interim reply: the real one follows
            continue;
        }
        if (m_framing == Framing::kLength && m_remaining > m_maxBody) {
            return State::kTooLarge;
        }
        if (m_reply.status == 204 || m_reply.status == 304) {
            return State::kDone;  // no body, whatever the head says
        }
        m_stage = m_framing == Framing::kChunked ? Stage::kChunkSize : Stage::kBody;
        return State::kMore;
    }
}

HttpReplyReader::State HttpReplyReader::ReadHeader(const std::string& line) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
        return State::kMalformed;
    }
    const std::string name = Lower(std::string_view(line).substr(0, colon));
    const std::string_view value = Trim(std::string_view(line).substr(colon + 1));
    if (name == "www-authenticate") {
        m_reply.wwwAuthenticate.emplace_back(value);
    } else if (name == "transfer-encoding") {
        if (Lower(value) != "chunked") {
            return State::kMalformed;  // no other coding is asked for or read
        }
        m_framing = Framing::kChunked;
    } else if (name == "content-length" && m_framing != Framing::kChunked) {
        std::size_t length = 0;
        if (!ReadNumber(value, length, 10) || (m_haveLength && length != m_remaining)) {
            return State::kMalformed;
        }
        m_haveLength = true;
        m_framing = Framing::kLength;
        m_remaining = length;
    }
    return State::kMore;
}

HttpReplyReader::State HttpReplyReader::ReadChunkSize() {
    std::string line;
    const State read = ReadLine(line);
    if (read != State::kDone) {
        return read;
    }
    std::string_view size = Trim(std::string_view(line).substr(0, line.find(';')));
    if (!ReadNumber(size, m_remaining, 16)) {
        return State::kMalformed;
    }
    if (m_remaining > m_maxBody - m_reply.body.size()) {
        return State::kTooLarge;
    }
    m_stage = m_remaining == 0 ? Stage::kTrailer : Stage::kChunkData;
    return State::kMore;
}

HttpReplyReader::State HttpReplyReader::ReadChunkData() {
    const State taken = Take(m_remaining);
    if (taken == State::kMore && m_remaining == 0) {
        m_stage = Stage::kChunkEnd;
    }
    return taken;
}

HttpReplyReader::State HttpReplyReader::Take(std::size_t wanted) {
    const std::size_t count = std::min(wanted, m_pending.size());
    if (m_reply.body.size() + count > m_maxBody) {
        return State::kTooLarge;
    }
    m_reply.body.insert(m_reply.body.end(), m_pending.begin(),
                        m_pending.begin() + static_cast<std::ptrdiff_t>(count));
    m_pending.erase(0, count);
    if (m_framing != Framing::kClose) {
        m_remaining -= count;
    }
    return State::kMore;
}

}  // namespace velmora::onvif
