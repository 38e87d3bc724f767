#include <gtest/gtest.h>

#include "camsim/camera_login.h"
#include "camsim/http_digest.h"
#include "camsim/onvif_crypto.h"

namespace velmora::camsim {
namespace {

using namespace std::chrono_literals;

const Credentials kLogin{"admin", "pa:ss"};

std::string IsoTime(WallClock::time_point at) {
    const std::time_t t = WallClock::to_time_t(at);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

UsernameToken Token(const std::string& nonce, WallClock::time_point created,
                    const std::string& password) {
    UsernameToken token;
    token.username = "admin";
    token.passwordType =
        "http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
    token.nonce = Base64(nonce);
    token.created = IsoTime(created);
    token.password = Base64(Sha1(nonce + token.created + password));
    return token;
}

TEST(CameraLogin, UsernameTokenVerdicts) {
    const auto camera = WallClock::now() + 3600s;  // the camera's own, skewed clock
    struct Case {
        const char* name;
        UsernameToken token;
        LoginVerdict verdict;
    };
    UsernameToken wrongUser = Token("n1", camera, "pa:ss");
    wrongUser.username = "root";
    UsernameToken clearText = Token("n2", camera, "pa:ss");
    clearText.passwordType = "...#PasswordText";
    clearText.password = "pa:ss";
    UsernameToken badNonce = Token("n3", camera, "pa:ss");
    badNonce.nonce = "not base64!";
    const Case cases[] = {
        {"right", Token("a1", camera, "pa:ss"), LoginVerdict::kAccepted},
        {"4 min early", Token("a2", camera - 4min, "pa:ss"), LoginVerdict::kAccepted},
        {"4 min late", Token("a3", camera + 4min, "pa:ss"), LoginVerdict::kAccepted},
        {"our clock, not the camera's", Token("a4", WallClock::now(), "pa:ss"),
         LoginVerdict::kStale},
        {"6 min late", Token("a5", camera + 6min, "pa:ss"), LoginVerdict::kStale},
        {"wrong password", Token("a6", camera, "pass"), LoginVerdict::kWrongDigest},
        {"wrong user", wrongUser, LoginVerdict::kWrongUser},
        {"clear text", clearText, LoginVerdict::kNotDigest},
        {"bad nonce", badNonce, LoginVerdict::kMalformed},
    };
    NonceMemory seen;
    for (const Case& c : cases) {
        EXPECT_EQ(CheckUsernameToken(c.token, kLogin, camera, seen), c.verdict) << c.name;
    }
    EXPECT_EQ(CheckUsernameToken(std::nullopt, kLogin, camera, seen), LoginVerdict::kMissing);
}

TEST(CameraLogin, ANonceIsTakenOnceAndAWrongGuessUsesNoneUp) {
    const auto camera = WallClock::now();
    NonceMemory seen;
    EXPECT_EQ(CheckUsernameToken(Token("same", camera, "wrong"), kLogin, camera, seen),
              LoginVerdict::kWrongDigest);
    const UsernameToken token = Token("same", camera, "pa:ss");
    EXPECT_EQ(CheckUsernameToken(token, kLogin, camera, seen), LoginVerdict::kAccepted);
    EXPECT_EQ(CheckUsernameToken(token, kLogin, camera, seen), LoginVerdict::kReplay);
}

TEST(CameraLogin, NonceMemoryIsBounded) {
    NonceMemory seen(2);
    EXPECT_TRUE(seen.Remember("a"));
    EXPECT_TRUE(seen.Remember("b"));
    EXPECT_FALSE(seen.Remember("b"));
    EXPECT_TRUE(seen.Remember("c"));  // "a" is forgotten
    EXPECT_TRUE(seen.Remember("a"));
}

TEST(CameraLogin, ParsesDateTimes) {
    const auto epoch = WallClock::time_point{};
    struct Case {
        const char* text;
        std::optional<std::chrono::seconds> sinceEpoch;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0s},
        {"1970-01-01T00:00:00.123Z", 0s},
        {"2000-03-01T00:00:00Z", 951868800s},
        {"2000-03-01T01:00:00+01:00", 951868800s},
        {"2000-02-29T23:00:00-01:00", 951868800s},
        {"2000-03-01T00:00:00", 951868800s},
        {"2000-13-01T00:00:00Z", std::nullopt},
        {"2000-03-01 00:00:00Z", std::nullopt},
        {"2000-03-01T00:00:00Q", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseDateTime(c.text);
        ASSERT_EQ(parsed.has_value(), c.sinceEpoch.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(*parsed - epoch, *c.sinceEpoch) << c.text;
        }
    }
}

// What a client computes from one challenge line (RFC 7616, qop=auth).
std::string Answer(const std::string& challengeLine, const std::string& password,
                   const std::string& nc, const std::string& user = "admin") {
    auto p = DigestParameters(challengeLine.substr(challengeLine.find("Digest ") + 7));
    auto hash = p["algorithm"] == "MD5" ? Md5Hex : Sha256Hex;
    const std::string ha1 = hash(user + ":" + p["realm"] + ":" + password);
    const std::string ha2 = hash("POST:/onvif/device_service");
    const std::string response = hash(ha1 + ":" + p["nonce"] + ":" + nc + ":c0ffee:auth:" + ha2);
    return "Digest username=\"" + user + "\", realm=\"" + p["realm"] + "\", nonce=\"" + p["nonce"] +
           "\", uri=\"/onvif/device_service\", algorithm=" + p["algorithm"] +
           ", qop=auth, nc=" + nc + ", cnonce=\"c0ffee\", response=\"" + response + "\"";
}

TEST(HttpDigest, OffersSha256AndMd5AndTakesEachCountOnce) {
    DigestChallenges digests;
    const std::string lines = digests.Challenge();
    const std::string sha = lines.substr(0, lines.find("\r\n"));
    const std::size_t second = lines.find("\r\n") + 2;
    const std::string md5 = lines.substr(second, lines.find("\r\n", second) - second);
    ASSERT_NE(sha.find("algorithm=SHA-256"), std::string::npos) << lines;
    ASSERT_NE(md5.find("algorithm=MD5"), std::string::npos) << lines;
    EXPECT_NE(sha.find("qop=\"auth\""), std::string::npos);

    struct Case {
        const char* name;
        std::string authorization;
        LoginVerdict verdict;
    };
    const Case cases[] = {
        {"sha-256", Answer(sha, "pa:ss", "00000001"), LoginVerdict::kAccepted},
        {"same count again", Answer(sha, "pa:ss", "00000001"), LoginVerdict::kReplay},
        {"next count", Answer(sha, "pa:ss", "00000002"), LoginVerdict::kAccepted},
        {"md5", Answer(md5, "pa:ss", "00000001"), LoginVerdict::kAccepted},
        {"wrong password", Answer(md5, "pass", "00000009"), LoginVerdict::kWrongDigest},
        {"wrong user", Answer(md5, "pa:ss", "0000000a", "root"), LoginVerdict::kWrongUser},
        {"nonce not ours",
         Answer("Digest realm=\"velmora-camsim\", nonce=\"abc\", algorithm=MD5", "pa:ss",
                "00000001"),
         LoginVerdict::kStale},
        {"basic", "Basic " + Base64("admin:pa:ss"), LoginVerdict::kNotDigest},
        {"none", "", LoginVerdict::kMissing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(digests.Check(c.authorization, "POST", kLogin), c.verdict) << c.name;
    }
}

TEST(HttpBasic, ChecksUserAndPassword) {
    EXPECT_EQ(CheckBasic("Basic " + Base64("admin:pa:ss"), kLogin), LoginVerdict::kAccepted);
    EXPECT_EQ(CheckBasic("Basic " + Base64("admin:pass"), kLogin), LoginVerdict::kWrongDigest);
    EXPECT_EQ(CheckBasic("Basic !!", kLogin), LoginVerdict::kMalformed);
    EXPECT_EQ(CheckBasic("", kLogin), LoginVerdict::kMissing);
}

}  // namespace
}  // namespace velmora::camsim
