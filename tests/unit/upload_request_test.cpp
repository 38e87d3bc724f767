#include "update/upload_request.h"

#include <cstdio>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The head as the cameras expect it, kept here as one format string so that the
// production code's line-by-line building is checked against it.
constexpr char kHeadFormat[] =
    "POST /appupdate.cgi HTTP/1.1\r\nAccept: text/html, application/xhtml+xml, */*\r\nReferer: "
    "%s/system_update.html\r\nAccept-Language: ko-KR\r\nUser-Agent: Mozilla/5.0 (Windows NT 6.1; "
    "WOW64; Trident/7.0; rv:11.0) like Gecko\r\nContent-Type: multipart/form-data; "
    "boundary=---------------------------7e02562851ee6\r\nAccept-Encoding: gzip, "
    "deflate\r\nHost: %s\r\nContent-Length: %d\r\nDNT: 1\r\nConnection: Keep-Alive\r\n"
    "Cache-Control: no-cache\r\n-----------------------------7e02562851ee6\r\nContent-"
    "Disposition: form-data; name=\"upfile\"; filename=\"%s\"\r\nContent-Type: "
    "application/octet-stream\r\n\r\n";

std::vector<std::string> Lines(const std::string& head) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = head.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(head.substr(start, end - start));
    }
    EXPECT_EQ(start, head.size()) << "the head ends with a line break";
    return lines;
}

std::vector<std::uint8_t> Pattern(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
    }
    return bytes;
}

// Everything the uploader would write, write by write.
std::vector<std::vector<std::uint8_t>> Writes(const UploadRequest& request) {
    std::vector<std::vector<std::uint8_t>> writes;
    for (std::uint64_t i = 0; i < request.writeCount(); ++i) {
        const UploadWrite w = request.write(i);
        std::vector<std::uint8_t> bytes;
        request.VisitBytes(w.offset, w.length, [&](std::span<const std::uint8_t> piece) {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        });
        EXPECT_EQ(bytes.size(), w.length);
        writes.push_back(std::move(bytes));
    }
    return writes;
}

TEST(UploadRequest, HeadMatchesTheCamerasFormByteForByte) {
    ASSERT_EQ(sizeof kHeadFormat - 1, 568u);
    struct Case {
        const char* host;
        std::uint64_t length;
        const char* name;
    };
    for (const Case& c : {Case{"192.168.0.10", 4000000, "fw.bin"}, Case{"10.0.0.1", 1, "a"},
                          Case{"127.0.1.200", 2147483595, "name with spaces.bin"}}) {
        char expected[1024];
        std::snprintf(expected, sizeof expected, kHeadFormat, c.host, c.host,
                      static_cast<int>(c.length + 52), c.name);
        EXPECT_EQ(FormatUploadHead(c.host, c.length, c.name), expected) << c.host;
    }
}

TEST(UploadRequest, FourMillionByteFile) {
    const std::vector<std::uint8_t> file = Pattern(4000000);
    const UploadRequest request(FormatUploadHead("192.168.0.10", file.size(), "fw.bin"), file);
    const std::vector<std::string> lines = Lines(request.head());
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[2], "Referer: 192.168.0.10/system_update.html");
    EXPECT_EQ(lines[7], "Host: 192.168.0.10");
    EXPECT_EQ(lines[8], "Content-Length: 4000052");
    EXPECT_EQ(lines[12], "-----------------------------7e02562851ee6");
    EXPECT_EQ(lines[13], "Content-Disposition: form-data; name=\"upfile\"; filename=\"fw.bin\"");
    EXPECT_EQ(lines[15], "") << "line 16 is the only empty line";
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_FALSE(lines[i].empty()) << "line " << i + 1;
    }

    const auto writes = Writes(request);
    EXPECT_EQ(writes.front().size(), 1460u);
    std::vector<std::uint8_t> all;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (i > 0) {
            ASSERT_LE(writes[i].size(), 1452u) << "write " << i;
            ASSERT_FALSE(writes[i].empty()) << "write " << i;
        }
        all.insert(all.end(), writes[i].begin(), writes[i].end());
    }
    const std::size_t c = request.head().size();
    ASSERT_EQ(all.size(), c + 4000052);
    EXPECT_TRUE(std::equal(request.head().begin(), request.head().end(), all.begin()));
    EXPECT_TRUE(std::equal(file.begin(), file.end(), all.begin() + static_cast<std::ptrdiff_t>(c)));
    const std::string tail(all.end() - 52, all.end());
    EXPECT_EQ(tail.substr(0, 48), "\r\n-----------------------------7e02562851ee6--\r\n");
    EXPECT_EQ(tail.substr(48), std::string(4, '\0'));
}

TEST(UploadRequest, Segmentation) {
    struct Case {
        std::size_t head;
        std::uint64_t file;
        std::size_t firstFileBytes;
        std::size_t firstPacket;
        std::uint64_t body;
        std::uint64_t chunks;
    };
    const Case cases[] = {
        {700, 4000000, 760, 1460, 4000000 - 760 + 52, (4000000 - 760 + 52 + 1451) / 1452},
        {700, 760, 760, 1460, 52, 1},    // the file fills the first packet's room exactly
        {700, 761, 760, 1460, 53, 1},    // one byte spills into the body
        {700, 10, 10, 710, 52, 1},       // short: sent whole, no padding
        {700, 1400, 760, 1460, 692, 1},  // rest and tail in one chunk
        {1451, 100, 9, 1460, 143, 1},    // longest head that still gets the 1460-byte packet
        {1452, 100, 0, 1452, 152, 1},    // a longer head is its own first packet
        {1459, 100, 0, 1459, 152, 1},
        {700, 760 + 1400, 760, 1460, 1452, 1},  // body of exactly one full chunk
        {700, 760 + 1401, 760, 1460, 1453, 2},
    };
    for (const Case& c : cases) {
        const UploadLayout l = PlanUpload(c.head, c.file);
        EXPECT_EQ(l.firstFileBytes, c.firstFileBytes) << c.head << "/" << c.file;
        EXPECT_EQ(l.firstPacketLength, c.firstPacket) << c.head << "/" << c.file;
        EXPECT_EQ(l.bodyLength, c.body) << c.head << "/" << c.file;
        EXPECT_EQ(l.chunkCount(), c.chunks) << c.head << "/" << c.file;
        EXPECT_EQ(l.totalLength(), c.head + c.file + 52);
    }
}

TEST(UploadRequest, ShortFilesAreSentWholeAndUnpadded) {
    for (std::size_t length : {1u, 2u, 500u, 759u, 760u, 761u, 2212u, 2213u}) {
        const std::vector<std::uint8_t> file = Pattern(length);
        const UploadRequest request(FormatUploadHead("127.0.1.1", length, "s.bin"), file);
        std::vector<std::uint8_t> expected(request.head().begin(), request.head().end());
        expected.insert(expected.end(), file.begin(), file.end());
        expected.insert(expected.end(), kUploadTail.begin(), kUploadTail.end());
        std::vector<std::uint8_t> all;
        for (const auto& w : Writes(request)) {
            ASSERT_FALSE(w.empty());
            all.insert(all.end(), w.begin(), w.end());
        }
        EXPECT_EQ(all, expected) << length;
    }
}

// Replays the writes of a request through the rule, as the uploader reports.
std::vector<int> ReportedPercents(std::size_t fileLength) {
    const std::vector<std::uint8_t> file = Pattern(fileLength);
    const UploadRequest request(FormatUploadHead("127.0.1.1", fileLength, "p.bin"), file);
    UploadPercentRule rule;
    std::vector<int> reported{0};
    std::uint64_t sent = 0;
    for (std::uint64_t i = 0; i < request.writeCount(); ++i) {
        sent += request.write(i).length;
        if (auto p = rule.Rise(sent, fileLength)) {
            reported.push_back(*p);
        }
    }
    return reported;
}

TEST(UploadPercentRule, ZeroThenStrictlyRisingToOneHundredOnce) {
    for (std::size_t length : {10u, 700u, 5000u, 65000u, 200000u, 4000000u}) {
        const std::vector<int> p = ReportedPercents(length);
        ASSERT_GE(p.size(), 2u) << length;
        EXPECT_EQ(p.front(), 0);
        EXPECT_EQ(p.back(), 100) << length;
        for (std::size_t i = 1; i < p.size(); ++i) {
            EXPECT_GT(p[i], p[i - 1]) << length << " at " << i;
        }
    }
}

TEST(UploadPercentRule, EqualPercentIsNotReportedAgain) {
    UploadPercentRule rule;
    EXPECT_EQ(rule.Rise(379, 1000), 37);
    EXPECT_EQ(rule.Rise(379, 1000), std::nullopt);
    EXPECT_EQ(rule.Rise(370, 1000), std::nullopt);
    EXPECT_EQ(rule.Rise(380, 1000), 38);
    EXPECT_EQ(rule.Rise(5000, 1000), 100) << "head and tail count, so sent can pass the file";
    EXPECT_EQ(rule.Rise(6000, 1000), std::nullopt);
    EXPECT_EQ(UploadPercentRule::Percent(999, 1000), 99) << "truncated, not rounded";
}

TEST(UploadRequest, SizeAndNameChecks) {
    EXPECT_TRUE(CheckFirmwareSize(0).has_value());
    EXPECT_FALSE(CheckFirmwareSize(1).has_value());
    EXPECT_FALSE(CheckFirmwareSize(kMaxFirmwareSize).has_value());
    EXPECT_TRUE(CheckFirmwareSize(kMaxFirmwareSize + 1).has_value())
        << "Content-Length would no longer fit its 32-bit signed number";
    EXPECT_TRUE(CheckFirmwareSize(std::uint64_t{1} << 31).has_value());
    EXPECT_FALSE(CheckFirmwareName("fw v2 (final).bin").has_value());
    EXPECT_FALSE(CheckFirmwareName("\xed\x95\x9c.bin").has_value());
    for (const char* name : {"a\"b.bin", "a\rb.bin", "a\nb.bin"}) {
        EXPECT_TRUE(CheckFirmwareName(name).has_value()) << name;
    }
}

}  // namespace
}  // namespace velmora
