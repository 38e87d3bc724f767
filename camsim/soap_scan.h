#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::camsim {

// A WS-Security UsernameToken as it came, nothing checked yet.
struct UsernameToken {
    std::string username;
    std::string password;
    std::string passwordType;  // the Type attribute: the digest or the text form
    std::string nonce;         // Base64
    std::string created;       // xs:dateTime
};

// What a camera needs of one SOAP message: which call, and who asks.
struct SoapScan {
    std::string action;           // local name of the Body's first element
    std::string actionNamespace;  // its namespace, resolved
    std::string messageId;        // the header's MessageID
    std::string types;            // a Probe's Types
    std::optional<UsernameToken> token;
};

// A tolerant namespace-aware scan of one SOAP envelope: local names decide,
// prefixes are resolved only for the call's namespace. A DOCTYPE is refused
// (SOAP forbids one, and its entities could multiply the text), as are
// unknown entities, unbalanced tags and anything but an Envelope at the root.
// Returns the reason when the message is refused.
std::optional<std::string> ScanSoap(std::string_view text, SoapScan& out);

}  // namespace velmora::camsim
