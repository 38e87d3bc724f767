#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "onvif/http_digest.h"

namespace velmora::onvif {
namespace {

// Bounds on a header we are handed by a device.
constexpr std::size_t kMaxValue = 8192;
constexpr std::size_t kMaxValues = 16;

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsTokenChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~/").find(c) != std::string_view::npos;
}

// One challenge: its scheme and parameters, names lower-cased.
struct Challenge {
    std::string scheme;
    std::map<std::string, std::string> params;
    bool broken = false;
};

// Reads the challenges of one header value: "Scheme a=b, c="d", Other x=y".
class ChallengeParser final {
  public:
    explicit ChallengeParser(std::string_view text) : m_text(text) {}

    std::vector<Challenge> Parse() {
        std::vector<Challenge> challenges;
        while (SkipSeparators(), m_at < m_text.size()) {
            Challenge challenge;
            challenge.scheme = Lower(Token());
            if (challenge.scheme.empty()) {
                challenges.push_back({{}, {}, true});
                break;
            }
            challenge.broken = !Params(challenge.params);
            challenges.push_back(std::move(challenge));
        }
        return challenges;
    }

  private:
    void SkipSpace() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t')) {
            ++m_at;
        }
    }
    void SkipSeparators() {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == ',')) {
            ++m_at;
        }
    }
    std::string_view Token() {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && IsTokenChar(m_text[m_at])) {
            ++m_at;
        }
        return m_text.substr(start, m_at - start);
    }
    std::optional<std::string> QuotedString() {
        std::string value;
        for (++m_at; m_at < m_text.size(); ++m_at) {
            char c = m_text[m_at];
            if (c == '"') {
                ++m_at;
                return value;
            }
            if (c == '\\' && m_at + 1 < m_text.size()) {
                c = m_text[++m_at];
            }
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                return std::nullopt;  // no control character may be echoed back in a header
            }
            value += c;
        }
        return std::nullopt;  // unterminated
    }
    // Parameters up to the end or the next challenge's scheme; false when broken.
    bool Params(std::map<std::string, std::string>& params) {
        while (true) {
            SkipSeparators();
            const std::size_t start = m_at;
            const std::string name = Lower(Token());
            SkipSpace();
            if (name.empty() || m_at >= m_text.size() || m_text[m_at] != '=') {
                m_at = start;  // the next challenge's scheme, or the end
                return !name.empty() || m_at >= m_text.size();
            }
            ++m_at;
            SkipSpace();
            if (m_at < m_text.size() && m_text[m_at] == '"') {
                auto value = QuotedString();
                if (!value) {
                    return false;
                }
                params[name] = std::move(*value);
            } else {
                // A token68 ("abc==") ends in '='; it is no parameter of ours.
                while (m_at < m_text.size() && m_text[m_at] == '=') {
                    ++m_at;
                }
                params[name] = std::string(Token());
            }
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

enum class Verdict : std::uint8_t { kUsable, kUnsupported, kMalformed };

Verdict ReadDigest(const Challenge& challenge, DigestChallenge& digest) {
    const auto param = [&](const char* name) -> const std::string* {
        const auto found = challenge.params.find(name);
        return found == challenge.params.end() ? nullptr : &found->second;
    };
    if (challenge.broken || param("realm") == nullptr || param("nonce") == nullptr ||
        param("nonce")->empty()) {
        return Verdict::kMalformed;
    }
    digest.realm = *param("realm");
    digest.nonce = *param("nonce");
    digest.opaque = param("opaque") != nullptr ? *param("opaque") : std::string{};
    digest.stale = param("stale") != nullptr && Lower(*param("stale")) == "true";
    const std::string algorithm =
        param("algorithm") != nullptr ? Lower(*param("algorithm")) : "md5";
    if (algorithm == "md5") {
        digest.algorithm = DigestAlgorithm::kMd5;
    } else if (algorithm == "sha-256") {
        digest.algorithm = DigestAlgorithm::kSha256;
    } else {
        return Verdict::kUnsupported;
    }
    if (const std::string* qop = param("qop")) {
        for (std::size_t at = 0; at <= qop->size();) {
            const std::size_t end = std::min(qop->find(',', at), qop->size());
            std::string option = Lower(qop->substr(at, end - at));
            std::erase_if(option, [](char c) { return c == ' ' || c == '\t'; });
            digest.qopAuth = digest.qopAuth || option == "auth";
            at = end + 1;
        }
        if (!digest.qopAuth) {
            return Verdict::kUnsupported;  // auth-int alone: the body would have to be hashed
        }
    }
    return Verdict::kUsable;
}

// A stronger hash first; with equal hashes, qop "auth" over the old form.
bool Better(const DigestChallenge& a, const DigestChallenge& b) {
    if (a.algorithm != b.algorithm) {
        return a.algorithm == DigestAlgorithm::kSha256;
    }
    return a.qopAuth && !b.qopAuth;
}

}  // namespace

std::variant<DigestChallenge, ChallengeRefusal> ReadChallenge(
    const std::vector<std::string>& wwwAuthenticate) {
    std::optional<DigestChallenge> best;
    bool basic = false, otherScheme = false, unsupported = false;
    bool malformed = wwwAuthenticate.size() > kMaxValues;
    for (std::size_t k = 0; k < std::min(wwwAuthenticate.size(), kMaxValues); ++k) {
        if (wwwAuthenticate[k].size() > kMaxValue) {
            malformed = true;
            continue;
        }
        for (const Challenge& challenge : ChallengeParser(wwwAuthenticate[k]).Parse()) {
            if (challenge.scheme == "basic") {
                basic = true;
                continue;
            }
            if (challenge.scheme != "digest") {
                otherScheme = otherScheme || !challenge.scheme.empty();
                malformed = malformed || challenge.scheme.empty();
                continue;
            }
            DigestChallenge digest;
            switch (ReadDigest(challenge, digest)) {
                case Verdict::kUsable:
                    if (!best || Better(digest, *best)) {
                        best = std::move(digest);
                    }
                    break;
                case Verdict::kUnsupported:
                    unsupported = true;
                    break;
                case Verdict::kMalformed:
                    malformed = true;
                    break;
            }
        }
    }
    if (best) {
        return *best;
    }
    if (malformed) {
        return ChallengeRefusal::kMalformed;
    }
    if (unsupported) {
        return ChallengeRefusal::kUnsupported;
    }
    if (basic) {
        return ChallengeRefusal::kBasicOnly;
    }
    return otherScheme ? ChallengeRefusal::kUnsupported : ChallengeRefusal::kMalformed;
}

}  // namespace velmora::onvif
