#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "onvif/http_digest.h"
#include "onvif/soap_calls.h"
#include "onvif/xml_reading.h"

namespace velmora::onvif {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Nonce bytes 00..0f; computed apart with
//   printf '\x00...\x0f2024-05-01T12:00:00Zsecret pass' | openssl sha1 -binary | base64
const std::string kNonce("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
constexpr const char* kCreated = "2024-05-01T12:00:00Z";
constexpr const char* kDigest = "JqikQRNEQY7Ka4KD3BO4kQpOE/8=";

TEST(OnvifLogin, PasswordDigestMatchesAVectorComputedApart) {
    EXPECT_EQ(PasswordDigest(kNonce, kCreated, "secret pass"), kDigest);
    EXPECT_NE(PasswordDigest(kNonce, "2024-05-01T12:00:01Z", "secret pass"), kDigest);
}

TEST(OnvifLogin, SignedRequestCarriesTheTokenButNeverThePassword) {
    const UsernameToken token{"ad<min>&", "secret pass", kNonce, kCreated};
    const std::string request = MakeDeviceRequest(DeviceCall::kGetNetworkInterfaces, &token);
    EXPECT_EQ(request.find("secret pass"), std::string::npos);

    const auto read = ReadXml(Bytes(request), kMaxSoapReply);
    ASSERT_TRUE(std::holds_alternative<XmlElement>(read));
    const XmlElement& root = std::get<XmlElement>(read);
    const XmlElement* payload = SoapBodyPayload(root);
    ASSERT_NE(payload, nullptr);
    EXPECT_TRUE(payload->Is(ns::kDevice, "GetNetworkInterfaces"));
    const XmlElement* security = root.Child(ns::kSoap, "Header")->Child(ns::kSecurity, "Security");
    ASSERT_NE(security, nullptr);
    EXPECT_EQ(security->Attribute("mustUnderstand"), "1");
    const XmlElement* user = security->Child(ns::kSecurity, "UsernameToken");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->Child(ns::kSecurity, "Username")->TrimmedText(), "ad<min>&");
    const XmlElement* password = user->Child(ns::kSecurity, "Password");
    EXPECT_EQ(password->TrimmedText(), kDigest);
    EXPECT_EQ(password->Attribute("Type"),
              "http://docs.oasis-open.org/wss/2004/01/"
              "oasis-200401-wss-username-token-profile-1.0#PasswordDigest");
    const XmlElement* nonce = user->Child(ns::kSecurity, "Nonce");
    EXPECT_EQ(nonce->TrimmedText(), "AAECAwQFBgcICQoLDA0ODw==");
    EXPECT_EQ(nonce->Attribute("EncodingType"),
              "http://docs.oasis-open.org/wss/2004/01/"
              "oasis-200401-wss-soap-message-security-1.0#Base64Binary");
    EXPECT_EQ(user->Child(ns::kUtility, "Created")->TrimmedText(), kCreated);
}

TEST(OnvifLogin, UnsignedRequestHasNoSecurityHeader) {
    const std::string request = MakeDeviceRequest(DeviceCall::kGetSystemDateAndTime);
    const auto read = ReadXml(Bytes(request), kMaxSoapReply);
    ASSERT_TRUE(std::holds_alternative<XmlElement>(read));
    const XmlElement& root = std::get<XmlElement>(read);
    EXPECT_TRUE(SoapBodyPayload(root)->Is(ns::kDevice, "GetSystemDateAndTime"));
    EXPECT_EQ(request.find("Security"), std::string::npos);
}

// RFC 7616's worked example (3.9.1) and RFC 2617's (3.5).
TEST(OnvifLogin, DigestResponsesMatchTheRfcExamples) {
    const std::string nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
    const std::string opaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
    const std::string cnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
    const struct {
        DigestChallenge challenge;
        const char* password;
        const char* cnonce;
        const char* response;
    } cases[] = {
        {{"http-auth@example.org", nonce, opaque, DigestAlgorithm::kMd5, true, false},
         "Circle of Life",
         cnonce.c_str(),
         "8ca523f5e9506fed4657c9700eebdbec"},
        {{"http-auth@example.org", nonce, opaque, DigestAlgorithm::kSha256, true, false},
         "Circle of Life",
         cnonce.c_str(),
         "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
        {{"testrealm@host.com", "dcd98b7102dd2f0e8b11d0f600bfb0c093",
          "5ccc069c403ebaf9f0171e9517f40e41", DigestAlgorithm::kMd5, true, false},
         "Circle Of Life",
         "0a4f113b",
         "6629fae49393a05397450978507c4ef1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        const std::string header = DigestAuthorization(c.challenge, "Mufasa", c.password, "GET",
                                                       "/dir/index.html", c.cnonce, 1);
        EXPECT_NE(header.find(std::string("response=\"") + c.response + "\""), std::string::npos)
            << header;
        EXPECT_EQ(header.rfind("Digest ", 0), 0u);
        for (const std::string& part :
             {std::string("username=\"Mufasa\""), "realm=\"" + c.challenge.realm + "\"",
              "nonce=\"" + c.challenge.nonce + "\"", std::string("uri=\"/dir/index.html\""),
              std::string("qop=auth"), std::string("nc=00000001"),
              std::string("cnonce=\"") + c.cnonce + "\"",
              "opaque=\"" + c.challenge.opaque + "\""}) {
            EXPECT_NE(header.find(part), std::string::npos) << part << " in " << header;
        }
        EXPECT_EQ(header.find(c.password), std::string::npos);
    }
}

TEST(OnvifLogin, DigestWithoutQopUsesTheOldFormAndQuotesSafely) {
    // RFC 2069: response = MD5(HA1:nonce:HA2), computed apart with openssl md5.
    const DigestChallenge old{"r", "n", "", DigestAlgorithm::kMd5, false, false};
    const std::string header = DigestAuthorization(old, "u", "p", "GET", "/x", "c", 255);
    EXPECT_NE(header.find("response=\"3042aef13752cb1d63f6787a080ffdfc\""), std::string::npos)
        << header;
    EXPECT_EQ(header.find("qop"), std::string::npos);
    EXPECT_EQ(header.find("opaque"), std::string::npos);

    const DigestChallenge quoted{"a\"b\\c", "n", "", DigestAlgorithm::kMd5, true, false};
    const std::string escaped =
        DigestAuthorization(quoted, "J\xC3\xBCrgen\r\nX: y", "p", "GET", "/x", "c", 255);
    EXPECT_NE(escaped.find("realm=\"a\\\"b\\\\c\""), std::string::npos) << escaped;
    EXPECT_NE(escaped.find("username*=UTF-8''J%C3%BCrgen%0D%0AX%3A%20y"), std::string::npos)
        << escaped;
    EXPECT_EQ(escaped.find('\n'), std::string::npos);
    EXPECT_NE(escaped.find("nc=000000ff"), std::string::npos);
}

TEST(OnvifLogin, ChallengeChoosesTheStrongestDigest) {
    const struct {
        const char* name;
        std::vector<std::string> values;
        DigestAlgorithm algorithm;
        std::string realm, nonce, opaque;
        bool qopAuth, stale;
    } cases[] = {
        {"SHA-256 offered after MD5 in separate headers",
         {"Digest realm=\"cam\", nonce=\"n1\", qop=\"auth\"",
          "Digest realm=\"cam\", nonce=\"n2\", qop=\"auth\", algorithm=SHA-256"},
         DigestAlgorithm::kSha256,
         "cam",
         "n2",
         "",
         true,
         false},
        {"several challenges in one value, commas and escapes inside quotes",
         {"Basic realm=\"a, b\", DIGEST Realm=\"x, \\\"y\\\"\", NONCE=\"a,b\", "
          "qop=\"auth-int, auth\", opaque=\"o\", stale=TRUE, algorithm=\"sha-256\""},
         DigestAlgorithm::kSha256,
         "x, \"y\"",
         "a,b",
         "o",
         true,
         true},
        {"no qop: the old form",
         {"Digest realm=\"r\",nonce=\"n\""},
         DigestAlgorithm::kMd5,
         "r",
         "n",
         "",
         false,
         false},
        {"an unusable one beside a usable one",
         {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-512-256, Digest realm=\"r\", "
          "nonce=\"m\", qop=auth"},
         DigestAlgorithm::kMd5,
         "r",
         "m",
         "",
         true,
         false},
        {"Negotiate token68 first",
         {"Negotiate YWJj==, Digest realm=\"r\", nonce=\"n\""},
         DigestAlgorithm::kMd5,
         "r",
         "n",
         "",
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadChallenge(c.values);
        ASSERT_TRUE(std::holds_alternative<DigestChallenge>(read));
        const auto& got = std::get<DigestChallenge>(read);
        EXPECT_EQ(got.algorithm, c.algorithm);
        EXPECT_EQ(got.realm, c.realm);
        EXPECT_EQ(got.nonce, c.nonce);
        EXPECT_EQ(got.opaque, c.opaque);
        EXPECT_EQ(got.qopAuth, c.qopAuth);
        EXPECT_EQ(got.stale, c.stale);
    }
}

TEST(OnvifLogin, ChallengeRefusalsSayWhy) {
    const struct {
        const char* name;
        std::vector<std::string> values;
        ChallengeRefusal refusal;
    } cases[] = {
        {"Basic alone", {"Basic realm=\"cam\""}, ChallengeRefusal::kBasicOnly},
        {"auth-int only",
         {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""},
         ChallengeRefusal::kUnsupported},
        {"an algorithm we do not speak",
         {"Digest realm=\"r\", nonce=\"n\", algorithm=MD5-sess"},
         ChallengeRefusal::kUnsupported},
        {"another scheme", {"Bearer realm=\"r\""}, ChallengeRefusal::kUnsupported},
        {"no nonce", {"Digest realm=\"r\""}, ChallengeRefusal::kMalformed},
        {"unterminated quote", {"Digest realm=\"r, nonce=\"n\""}, ChallengeRefusal::kMalformed},
        {"a control character to echo back",
         {"Digest realm=\"r\", nonce=\"n\x01\""},
         ChallengeRefusal::kMalformed},
        {"nothing", {}, ChallengeRefusal::kMalformed},
        {"empty value", {""}, ChallengeRefusal::kMalformed},
        {"oversized",
         {"Digest realm=\"" + std::string(9000, 'r') + "\", nonce=\"n\""},
         ChallengeRefusal::kMalformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadChallenge(c.values);
        ASSERT_TRUE(std::holds_alternative<ChallengeRefusal>(read));
        EXPECT_EQ(std::get<ChallengeRefusal>(read), c.refusal);
    }
}

}  // namespace
}  // namespace velmora::onvif
