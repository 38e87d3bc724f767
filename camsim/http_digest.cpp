#include "camsim/http_digest.h"

#include <charconv>

#include "camsim/onvif_crypto.h"

namespace velmora::camsim {
namespace {

std::string_view Trim(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

}  // namespace

std::unordered_map<std::string, std::string> DigestParameters(std::string_view header) {
    std::unordered_map<std::string, std::string> parameters;
    std::string_view rest = header;
    while (!rest.empty()) {
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos) {
            break;
        }
        const std::string key(Trim(rest.substr(0, eq)));
        rest = Trim(rest.substr(eq + 1));
        std::string value;
        if (rest.starts_with('"')) {
            std::size_t i = 1;
            for (; i < rest.size() && rest[i] != '"'; ++i) {
                if (rest[i] == '\\' && i + 1 < rest.size()) {
                    ++i;
                }
                value += rest[i];
            }
            rest = rest.substr(std::min(i + 1, rest.size()));
        } else {
            const std::size_t end = rest.find(',');
            value = std::string(Trim(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        }
        parameters[key] = std::move(value);
        const std::size_t comma = rest.find(',');
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return parameters;
}

std::string DigestChallenges::Challenge() {
    std::string lines;
    for (const std::string_view algorithm : {"SHA-256", "MD5"}) {
        std::string nonce = RandomHex(16);
        m_order.push_back(nonce);
        m_lastCount.emplace(nonce, 0);
        if (m_order.size() > m_bound) {
            m_lastCount.erase(m_order.front());
            m_order.pop_front();
        }
        lines += "WWW-Authenticate: Digest realm=\"" + std::string(kDigestRealm) +
                 "\", qop=\"auth\", nonce=\"" + nonce + "\", algorithm=" + std::string(algorithm) +
                 "\r\n";
    }
    return lines;
}

LoginVerdict DigestChallenges::Check(std::string_view authorization, std::string_view method,
                                     const Credentials& credentials) {
    if (authorization.empty()) {
        return LoginVerdict::kMissing;
    }
    if (!authorization.starts_with("Digest ")) {
        return LoginVerdict::kNotDigest;  // Basic is never offered here
    }
    auto p = DigestParameters(authorization.substr(7));
    if (p["username"] != credentials.user) {
        return LoginVerdict::kWrongUser;
    }
    const std::string algorithm = p.contains("algorithm") ? p["algorithm"] : "MD5";
    if ((algorithm != "MD5" && algorithm != "SHA-256") || p["qop"] != "auth" ||
        p["realm"] != kDigestRealm || p["uri"].empty() || p["cnonce"].empty()) {
        return LoginVerdict::kMalformed;
    }
    std::uint64_t count = 0;
    const std::string& nc = p["nc"];
    const auto [end, ec] = std::from_chars(nc.data(), nc.data() + nc.size(), count, 16);
    if (ec != std::errc() || end != nc.data() + nc.size() || count == 0) {
        return LoginVerdict::kMalformed;
    }
    const auto issued = m_lastCount.find(p["nonce"]);
    if (issued == m_lastCount.end()) {
        return LoginVerdict::kStale;
    }
    auto hash = algorithm == "MD5" ? Md5Hex : Sha256Hex;
    const std::string ha1 = hash(credentials.user + ":" + p["realm"] + ":" + credentials.password);
    const std::string ha2 = hash(std::string(method) + ":" + p["uri"]);
    const std::string expected =
        hash(ha1 + ":" + p["nonce"] + ":" + nc + ":" + p["cnonce"] + ":auth:" + ha2);
    if (!SameSecret(expected, p["response"])) {
        return LoginVerdict::kWrongDigest;
    }
    if (count <= issued->second) {
        return LoginVerdict::kReplay;
    }
    issued->second = count;
    return LoginVerdict::kAccepted;
}

}  // namespace velmora::camsim
