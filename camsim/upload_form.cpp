/*
 * Parses the head of a firmware upload and checks its body as it streams in, without storing the
 * file. ParseUploadHead finds the length and boundary that UploadBodyReader needs to work out in
 * advance where the file ends; the bytes up to there are hashed and those after it are kept for
 * comparison. The part's headers may stand in the request head, as the cameras have it, or open
 * the body, as in standard multipart. Problems met while feeding are held back until Finish, which
 * gives the verdict.
 */
#include "camsim/upload_form.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace velmora::camsim {
namespace {

// The cameras' form, as the camera knows it (not taken from the uploader).
constexpr std::string_view kRequestLine = "POST /appupdate.cgi HTTP/1.1";
constexpr std::string_view kCameraBoundary = "---------------------------7e02562851ee6";
// The length is given because a view made from the pointer alone would end at the first NUL and be
// empty.
constexpr std::string_view kZeroes{"\0\0\0\0", 4};
constexpr std::size_t kMaxPreamble = 8192;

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

// Text after the last CRLF is dropped: "A\r\n\r\n" gives "A" and "". The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos;
         start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The value of `key="..."` in a header value, or nothing.
std::optional<std::string> QuotedParameter(std::string_view value, std::string_view key) {
    const std::string needle = std::string(key) + "=\"";
    const std::size_t at = value.find(needle);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t start = at + needle.size();
    const std::size_t end = value.find('"', start);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(value.substr(start, end - start));
}

// The leading CRLF belongs to the delimiter, not to the file, so it counts in neither the file's
// size nor its hash. For the boundary "AB" the result is 10 bytes long.
std::string Closing(std::string_view boundary) {
    return "\r\n--" + std::string(boundary) + "--\r\n";
}

}  // namespace

// Returns a message on failure, and out may then be partly filled. The head must include its final
// empty line.
std::optional<std::string> ParseUploadHead(std::string_view head, UploadHead& out) {
    const std::vector<std::string_view> lines = SplitLines(head);
    if (lines.size() < 2 || !lines.back().empty()) {
        return "the head does not end with an empty line";
    }
    out = UploadHead{};
    out.requestLine = std::string(lines.front());
    bool haveLength = false;
    bool inPart = false;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // The boundary must already be known, so a delimiter line is recognised only after the
        // Content-Type header that names it.
        if (!out.boundary.empty() && line == "--" + out.boundary) {
            inPart = true;
            out.partInHead = true;
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            return "a head line without a colon: " + std::string(line);
        }
        const std::string name = Lower(Trim(line.substr(0, colon)));
        const std::string_view value = Trim(line.substr(colon + 1));
        // Behind the delimiter Content-Type describes the part; without this branch it would be
        // checked as the request's own type.
        if (inPart) {
            if (name == "content-disposition") {
                out.partDisposition = std::string(value);
            } else if (name == "content-type") {
                out.partContentType = std::string(value);
            }
            continue;
        }
        if (name == "content-length") {
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), out.contentLength);
            // from_chars stops at the first character that is not a digit, so "12a" parses as 12
            // and is caught by the end check.
            if (error != std::errc() || end != value.data() + value.size()) {
                return "Content-Length is not a number: " + std::string(value);
            }
            haveLength = true;
        } else if (name == "content-type") {
            const std::size_t at = value.find("boundary=");
            if (Lower(value).rfind("multipart/form-data", 0) != 0 || at == std::string_view::npos) {
                return "Content-Type is not multipart/form-data with a boundary";
            }
            // 9 is the length of "boundary=".
            out.boundary = std::string(Trim(value.substr(at + 9)));
        } else if (name == "expect") {
            out.expectContinue = Lower(value) == "100-continue";
        }
    }
    if (!haveLength) {
        return "no Content-Length";
    }
    if (out.boundary.empty()) {
        return "no multipart boundary";
    }
    return std::nullopt;
}

UploadBodyReader::UploadBodyReader(UploadHead head, bool hash)
    : m_head(std::move(head)), m_inPreamble(!m_head.partInHead), m_hashing(hash) {
    m_closing = Closing(m_head.boundary);
    // With the part's headers in the head, the body is just the file and the closing bytes, so the
    // size is known at once. Boundary "AB" gives 10 + 4 closing bytes, and a Content-Length of 114
    // leaves a file of 100.
    if (m_head.partInHead) {
        m_closing += kZeroes;
        if (m_head.contentLength < m_closing.size()) {
            m_error = "Content-Length " + std::to_string(m_head.contentLength) +
                      " is shorter than the closing delimiter and the four zero bytes";
            m_fileSize = 0;
        } else {
            m_fileSize = m_head.contentLength - m_closing.size();
        }
    }
}

void UploadBodyReader::Feed(std::span<const std::uint8_t> bytes) {
    bytes =
        bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), remaining())));
    // Advanced before the bytes are handed on, because FeedFile counts back from m_read to find
    // where they start.
    m_read += bytes.size();
    if (m_inPreamble) {
        FeedPreamble(bytes);
    }
    FeedFile(bytes);
}

// Collects the start of the body until the empty line after the part's headers, which may be split
// between two calls. The span is shortened to what is left for FeedFile, so one chunk can hold
// both headers and file.
void UploadBodyReader::FeedPreamble(std::span<const std::uint8_t>& bytes) {
    // A standard form starts with the delimiter and the part's headers.
    const std::size_t room = kMaxPreamble - m_preamble.size();
    const std::size_t take = std::min(room, bytes.size());
    const std::size_t before = m_preamble.size();
    m_preamble.append(reinterpret_cast<const char*>(bytes.data()), take);
    const std::size_t end = m_preamble.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (m_preamble.size() >= kMaxPreamble && m_error.empty()) {
            m_error = "no part headers at the start of the body";
        }
        bytes = bytes.subspan(take);
        if (m_preamble.size() >= kMaxPreamble) {
            m_inPreamble = false;  // the rest counts as after-file bytes
            m_fileStart = m_head.contentLength;
        }
        return;
    }
    m_inPreamble = false;
    m_fileStart = end + 4;
    // Neither subtraction can wrap below zero; a body too short for the closing delimiter gives a
    // file size of 0. With a length of 200, headers of 90 and a closing of 10, the file has 100
    // bytes.
    const std::uint64_t rest = m_head.contentLength - std::min(m_head.contentLength, m_fileStart);
    m_fileSize = rest >= m_closing.size() ? rest - m_closing.size() : 0;
    // end + 2 takes in the CRLF of the last header line, without which SplitLines would drop that
    // line.
    const std::vector<std::string_view> lines =
        SplitLines(std::string_view(m_preamble).substr(0, end + 2));
    if (lines.empty() || lines.front() != "--" + m_head.boundary) {
        m_error = "the body does not start with the delimiter";
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string lower = Lower(lines[i]);
        if (lower.rfind("content-disposition:", 0) == 0) {
            // 20 is the length of "content-disposition:", as 13 is of "content-type:" below. The
            // value is cut from the original line to keep its case.
            m_head.partDisposition = std::string(Trim(lines[i].substr(20)));
        } else if (lower.rfind("content-type:", 0) == 0) {
            m_head.partContentType = std::string(Trim(lines[i].substr(13)));
        }
    }
    // The bytes held before came with earlier calls: if the file starts at 90 and 60 were held,
    // the first 30 of this chunk are headers.
    bytes = bytes.subspan(m_fileStart - before);
    m_preamble.resize(m_fileStart);
}

void UploadBodyReader::FeedFile(std::span<const std::uint8_t>& bytes) {
    if (bytes.empty()) {
        return;
    }
    // Where these bytes start within the body.
    const std::uint64_t at = m_read - bytes.size();
    const std::uint64_t fileEnd = m_fileStart + m_fileSize;
    // A chunk may straddle the file's end: 30 bytes starting at 90, with the end at 100, put 10
    // into the hash and 20 into m_after.
    if (at < fileEnd) {
        const auto inFile =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), fileEnd - at));
        if (m_hashing) {
            m_hash.Update(bytes.first(inFile));
        }
        bytes = bytes.subspan(inFile);
    }
    // What follows the file is needed only for the comparison with m_closing, so the amount kept
    // is capped.
    if (m_after.size() < 4096) {
        m_after.append(reinterpret_cast<const char*>(bytes.data()),
                       std::min<std::size_t>(bytes.size(), 4096 - m_after.size()));
    }
    bytes = {};
}

// Ends the hash, so it is to be called once, after the last Feed. The require helper keeps the
// first failure, so the order of the checks decides which message is reported.
UploadCheck UploadBodyReader::Finish() {
    UploadCheck check;
    check.fileSize = m_fileSize;
    check.sha256 = m_hashing ? m_hash.FinishHex() : std::string();
    check.fileName = QuotedParameter(m_head.partDisposition, "filename").value_or("");
    std::string error = m_error;
    auto require = [&error](bool condition, std::string what) {
        if (!condition && error.empty()) {
            error = std::move(what);
        }
    };
    require(remaining() == 0, "the body ended " + std::to_string(remaining()) + " bytes early");
    require(m_after == m_closing, m_head.partInHead
                                      ? "the file is not followed by the closing delimiter and "
                                        "four zero bytes"
                                      : "the file is not followed by the closing delimiter");
    require(QuotedParameter(m_head.partDisposition, "name") == "upfile",
            "the part is not named upfile");
    require(Lower(m_head.partContentType) == "application/octet-stream",
            "the part is not application/octet-stream");
    const bool formOk = error.empty();
    // Settled before the checks below, which ask for the cameras' exact request. A well-formed
    // standard upload therefore ends as "multipart" with ok false and an error.
    check.form = !formOk ? "invalid" : m_head.partInHead ? "camera" : "multipart";
    require(m_head.partInHead, "the part's headers are not in the request head");
    require(m_head.boundary == kCameraBoundary, "not the cameras' boundary");
    require(m_head.requestLine == kRequestLine, "request line: " + m_head.requestLine);
    check.ok = error.empty();
    check.error = std::move(error);
    return check;
}

}  // namespace velmora::camsim
