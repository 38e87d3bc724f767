#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camsim/sha256.h"
#include "camsim/upload_form.h"
#include "update/upload_request.h"

namespace velmora::camsim {
namespace {

std::string Hex(std::string_view text, std::size_t piece = 0) {
    Sha256 hash;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (piece == 0) {
        hash.Update({bytes, text.size()});
    } else {
        for (std::size_t at = 0; at < text.size(); at += piece) {
            hash.Update({bytes + at, std::min(piece, text.size() - at)});
        }
    }
    return hash.FinishHex();
}

TEST(CamsimSha256, KnownDigestsWholeAndInPieces) {
    EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(Hex(twoBlocks), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    const std::string million(1000000, 'a');
    for (std::size_t piece : {0u, 1u, 63u, 64u, 65u, 4096u}) {
        EXPECT_EQ(Hex(million, piece),
                  "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")
            << piece;
    }
}

struct Upload {
    std::string head;
    std::string body;
};

// The request as the product's uploader builds it.
Upload CameraForm(const std::string& file, const std::string& name = "fw.bin") {
    return {FormatUploadHead("127.0.10.1", file.size(), name), file + std::string(kUploadTail)};
}

UploadCheck Check(const Upload& upload, std::size_t piece) {
    UploadHead head;
    if (const auto error = ParseUploadHead(upload.head, head)) {
        UploadCheck failed;
        failed.error = *error;
        failed.form = "unparsed";
        return failed;
    }
    UploadBodyReader reader(head);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(upload.body.data());
    for (std::size_t at = 0; at < upload.body.size(); at += piece) {
        reader.Feed({bytes + at, std::min(piece, upload.body.size() - at)});
    }
    return reader.Finish();
}

TEST(CamsimUploadForm, TakesTheCamerasFormInAnyPieces) {
    const std::string file = std::string(100000, 'q') + std::string("\0\r\n--", 5) + "end";
    for (std::size_t piece : {1u, 7u, 1460u, 1000000u}) {
        const UploadCheck check = Check(CameraForm(file), piece);
        EXPECT_TRUE(check.ok) << check.error;
        EXPECT_EQ(check.form, "camera");
        EXPECT_EQ(check.fileName, "fw.bin");
        EXPECT_EQ(check.fileSize, file.size());
        EXPECT_EQ(check.sha256, Hex(file));
    }
    EXPECT_TRUE(Check(CameraForm("x"), 3).ok) << "a one-byte file";
}

TEST(CamsimUploadForm, RefusesWhatTheCamerasWouldNot) {
    const std::string file(5000, 'f');
    struct Case {
        const char* name;
        Upload upload;
        const char* error;
    };
    auto withHead = [&](const std::string& from, const std::string& to) {
        Upload u = CameraForm(file);
        u.head.replace(u.head.find(from), from.size(), to);
        return u;
    };
    Upload noZeroes = CameraForm(file);
    noZeroes.body.resize(noZeroes.body.size() - 4);
    Upload shortBody = CameraForm(file);
    shortBody.body.resize(shortBody.body.size() - 100);
    const Case cases[] = {
        {"no four zero bytes", noZeroes, "the body ended 4 bytes early"},
        {"body cut short", shortBody, "the body ended 100 bytes early"},
        {"Content-Length counts the delimiter only",
         withHead("Content-Length: 5052", "Content-Length: 5048"),
         "the file is not followed by the closing delimiter and four zero bytes"},
        {"another boundary", withHead("7e02562851ee6\r\nAccept", "7e02562851ee7\r\nAccept"),
         "a head line without a colon: -----------------------------7e02562851ee6"},
        {"another part name", withHead("name=\"upfile\"", "name=\"file\""),
         "the part is not named upfile"},
        {"another path", withHead("POST /appupdate.cgi", "POST /upload.cgi"),
         "request line: POST /upload.cgi HTTP/1.1"},
    };
    for (const Case& c : cases) {
        const UploadCheck check = Check(c.upload, 1000);
        EXPECT_FALSE(check.ok) << c.name;
        EXPECT_EQ(check.error, c.error) << c.name;
    }
}

TEST(CamsimUploadForm, StandardFormIsHashedButNotTheCameras) {
    // What a browser or curl sends: the part's headers open the body.
    const std::string file = "firmware bytes\r\n";
    const std::string boundary = "------------------------abc123";
    Upload upload;
    upload.body = "--" + boundary +
                  "\r\nContent-Disposition: form-data; name=\"upfile\"; filename=\"fw.bin\"\r\n"
                  "Content-Type: application/octet-stream\r\n\r\n" +
                  file + "\r\n--" + boundary + "--\r\n";
    upload.head =
        "POST /appupdate.cgi HTTP/1.1\r\nHost: 127.0.10.1\r\nContent-Length: " +
        std::to_string(upload.body.size()) +
        "\r\nExpect: 100-continue\r\nContent-Type: multipart/form-data; boundary=" + boundary +
        "\r\n\r\n";
    UploadHead head;
    ASSERT_FALSE(ParseUploadHead(upload.head, head).has_value());
    EXPECT_TRUE(head.expectContinue);
    for (std::size_t piece : {1u, 5u, 100000u}) {
        const UploadCheck check = Check(upload, piece);
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.form, "multipart");
        EXPECT_EQ(check.fileSize, file.size());
        EXPECT_EQ(check.sha256, Hex(file));
        EXPECT_EQ(check.fileName, "fw.bin");
    }
}

TEST(CamsimUploadForm, HeadErrors) {
    UploadHead head;
    EXPECT_TRUE(ParseUploadHead("POST / HTTP/1.1\r\nHost: x\r\n", head).has_value());
    EXPECT_TRUE(ParseUploadHead("POST / HTTP/1.1\r\nContent-Type: multipart/form-data; "
                                "boundary=b\r\n\r\n",
                                head)
                    .has_value());
    EXPECT_TRUE(ParseUploadHead("POST / HTTP/1.1\r\nContent-Length: 12x\r\nContent-Type: "
                                "multipart/form-data; boundary=b\r\n\r\n",
                                head)
                    .has_value());
}

}  // namespace
}  // namespace velmora::camsim
