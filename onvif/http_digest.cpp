#include "onvif/http_digest.h"

#include <cctype>
#include <cstdio>

#include <QByteArray>
#include <QCryptographicHash>

namespace velmora::onvif {
namespace {

QCryptographicHash::Algorithm HashOf(DigestAlgorithm algorithm) {
    return algorithm == DigestAlgorithm::kSha256 ? QCryptographicHash::Sha256
                                                 : QCryptographicHash::Md5;
}

// The lower-case hex digest of the parts joined by ':'. Fed part by part so
// that no buffer ever holds the password next to the rest.
std::string HexHash(DigestAlgorithm algorithm, std::initializer_list<std::string_view> parts) {
    QCryptographicHash hash(HashOf(algorithm));
    bool first = true;
    for (const std::string_view part : parts) {
        if (!first) {
            hash.addData(QByteArrayView(":", 1));
        }
        first = false;
        hash.addData(QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
    }
    return hash.result().toHex().toStdString();
}

bool NeedsExtendedForm(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
            return true;
        }
    }
    return false;
}

// A quoted-string; control characters cannot be in a header line at all.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            out += c;
        }
    }
    return out + "\"";
}

// RFC 8187's UTF-8''%XX form, for a user name a quoted-string cannot carry.
std::string Extended(std::string_view text) {
    std::string out = "UTF-8''";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view username,
                                std::string_view password, std::string_view method,
                                std::string_view uri, std::string_view clientNonce,
                                unsigned nonceCount) {
    const DigestAlgorithm algorithm = challenge.algorithm;
    char count[9];
    std::snprintf(count, sizeof count, "%08x", nonceCount);
    const std::string ha1 = HexHash(algorithm, {username, challenge.realm, password});
    const std::string ha2 = HexHash(algorithm, {method, uri});
    const std::string response =
        challenge.qopAuth
            ? HexHash(algorithm, {ha1, challenge.nonce, count, clientNonce, "auth", ha2})
            : HexHash(algorithm, {ha1, challenge.nonce, ha2});
    std::string header = "Digest ";
    header += NeedsExtendedForm(username) ? "username*=" + Extended(username)
                                          : "username=" + Quoted(username);
    header += ", realm=" + Quoted(challenge.realm);
    header += ", nonce=" + Quoted(challenge.nonce);
    header += ", uri=" + Quoted(uri);
    header += algorithm == DigestAlgorithm::kSha256 ? ", algorithm=SHA-256" : ", algorithm=MD5";
    header += ", response=" + Quoted(response);
    if (challenge.qopAuth) {
        header += ", qop=auth, nc=";
        header += count;
        header += ", cnonce=" + Quoted(clientNonce);
    }
    if (!challenge.opaque.empty()) {
        header += ", opaque=" + Quoted(challenge.opaque);
    }
    return header;
}

}  // namespace velmora::onvif
