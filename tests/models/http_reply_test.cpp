#include "onvif/http_reply.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::onvif {
namespace {

using State = HttpReplyReader::State;

struct ReplyCase {
    const char* name;
    std::string bytes;
    bool peerCloses;  // the connection ends after the bytes
    State state;
    int status;
    std::string body;
    std::vector<std::string> wwwAuthenticate;
};

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::size_t kCap = 64;

void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.name;
}

class HttpReplyCases : public testing::TestWithParam<ReplyCase> {};

// Fed whole and fed a byte at a time, a reply reads the same.
TEST_P(HttpReplyCases, ReadsAsFramed) {
    const ReplyCase& c = GetParam();
    for (const bool byteByByte : {false, true}) {
        HttpReplyReader reader(kCap);
        State state = State::kMore;
        if (byteByByte) {
            for (std::size_t i = 0; i < c.bytes.size() && state == State::kMore; ++i) {
                state = reader.Feed(Bytes(c.bytes).subspan(i, 1));
            }
        } else {
            state = reader.Feed(Bytes(c.bytes));
        }
        if (c.peerCloses) {
            state = reader.Closed();
        }
        ASSERT_EQ(state, c.state) << (byteByByte ? "byte by byte" : "whole");
        if (state == State::kDone) {
            EXPECT_EQ(reader.reply().status, c.status);
            EXPECT_EQ(std::string(reader.reply().body.begin(), reader.reply().body.end()), c.body);
            EXPECT_EQ(reader.reply().wwwAuthenticate, c.wwwAuthenticate);
        }
    }
}

const std::string kBig(kCap + 1, 'x');

INSTANTIATE_TEST_SUITE_P(
    Framing, HttpReplyCases,
    testing::Values(
        ReplyCase{"ContentLength",
                  "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
                  false,
                  State::kDone,
                  200,
                  "hello",
                  {}},
        ReplyCase{"ContentLengthExtraIgnored",
                  "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nhello",
                  false,
                  State::kDone,
                  200,
                  "he",
                  {}},
        ReplyCase{"ClosedEarly",
                  "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello",
                  true,
                  State::kMalformed,
                  0,
                  "",
                  {}},
        ReplyCase{"Chunked",
                  "HTTP/1.1 500 Error\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n"
                  "2\r\nlo\r\n0\r\nTrailer: 1\r\n\r\n",
                  false,
                  State::kDone,
                  500,
                  "hello",
                  {}},
        ReplyCase{"ChunkedWinsOverLength",
                  "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "5\r\nhello\r\n0\r\n\r\n",
                  false,
                  State::kDone,
                  200,
                  "hello",
                  {}},
        ReplyCase{
            "CloseDelimited", "HTTP/1.0 200 OK\r\n\r\nhello", true, State::kDone, 200, "hello", {}},
        ReplyCase{"InterimThenReply",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
                  false,
                  State::kDone,
                  200,
                  "",
                  {}},
        ReplyCase{"EveryChallengeKept",
                  "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"a\"\r\n"
                  "www-authenticate:  Digest realm=\"a\", nonce=\"n\"\r\nContent-Length: 0\r\n\r\n",
                  false,
                  State::kDone,
                  401,
                  "",
                  {"Basic realm=\"a\"", "Digest realm=\"a\", nonce=\"n\""}},
        ReplyCase{"LengthPastCap",
                  "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kCap + 1) + "\r\n\r\n",
                  false,
                  State::kTooLarge,
                  0,
                  "",
                  {}},
        ReplyCase{"ChunksPastCap",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" +
                      std::string(32, 'x') + "\r\n21\r\n",
                  false,
                  State::kTooLarge,
                  0,
                  "",
                  {}},
        ReplyCase{"CloseDelimitedPastCap",
                  "HTTP/1.1 200 OK\r\n\r\n" + kBig,
                  false,
                  State::kTooLarge,
                  0,
                  "",
                  {}},
        ReplyCase{"HeadPastCap",
                  "HTTP/1.1 200 OK\r\nX: " + std::string(HttpReplyReader::kMaxHead, 'h'),
                  false,
                  State::kTooLarge,
                  0,
                  "",
                  {}},
        ReplyCase{"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", false, State::kMalformed, 0, "", {}},
        ReplyCase{"TwoLengths",
                  "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
                  false,
                  State::kMalformed,
                  0,
                  "",
                  {}},
        ReplyCase{"BadChunkSize",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                  false,
                  State::kMalformed,
                  0,
                  "",
                  {}},
        ReplyCase{"OtherCoding",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n",
                  false,
                  State::kMalformed,
                  0,
                  "",
                  {}}),
    [](const testing::TestParamInfo<ReplyCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmora::onvif
