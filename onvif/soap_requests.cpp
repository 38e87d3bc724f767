#include <QByteArray>
#include <QCryptographicHash>

#include "onvif/soap_calls.h"
#include "onvif/xml_reading.h"

namespace velmora::onvif {
namespace {

constexpr std::string_view kDigestType =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr std::string_view kBase64Type =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-soap-message-security-1.0#Base64Binary";

QByteArrayView View(const std::string& text) {
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Base64(const QByteArray& bytes) {
    return bytes.toBase64().toStdString();
}

std::string SecurityHeader(const UsernameToken& token) {
    std::string header = "<s:Header><wsse:Security s:mustUnderstand=\"1\" xmlns:wsse=\"";
    header += ns::kSecurity;
    header += "\" xmlns:wsu=\"";
    header += ns::kUtility;
    header += "\"><wsse:UsernameToken><wsse:Username>";
    header += XmlEscape(token.username);
    header += "</wsse:Username><wsse:Password Type=\"";
    header += kDigestType;
    header += "\">";
    header += PasswordDigest(token.nonce, token.created, token.password);
    header += "</wsse:Password><wsse:Nonce EncodingType=\"";
    header += kBase64Type;
    header += "\">";
    header += Base64(QByteArray(token.nonce.data(), static_cast<qsizetype>(token.nonce.size())));
    header += "</wsse:Nonce><wsu:Created>";
    header += XmlEscape(token.created);
    header += "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
    return header;
}

}  // namespace

std::string_view DeviceCallName(DeviceCall call) {
    switch (call) {
        case DeviceCall::kGetSystemDateAndTime:
            return "GetSystemDateAndTime";
        case DeviceCall::kGetHostname:
            return "GetHostname";
        case DeviceCall::kGetDeviceInformation:
            return "GetDeviceInformation";
        case DeviceCall::kGetNetworkInterfaces:
            return "GetNetworkInterfaces";
        case DeviceCall::kGetDNS:
            return "GetDNS";
        case DeviceCall::kGetNetworkDefaultGateway:
            return "GetNetworkDefaultGateway";
        case DeviceCall::kGetNTP:
            return "GetNTP";
    }
    return "GetSystemDateAndTime";
}

std::string PasswordDigest(const std::string& nonce, const std::string& created,
                           const std::string& password) {
    // Fed in pieces so the password is never copied into a joined buffer.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(View(nonce));
    hash.addData(View(created));
    hash.addData(View(password));
    return Base64(hash.result());
}

std::string MakeDeviceRequest(DeviceCall call, const UsernameToken* token) {
    std::string request = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"";
    request += ns::kSoap;
    request += "\" xmlns:tds=\"";
    request += ns::kDevice;
    request += "\">";
    if (token != nullptr) {
        request += SecurityHeader(*token);
    }
    request += "<s:Body><tds:";
    request += DeviceCallName(call);
    request += "/></s:Body></s:Envelope>";
    return request;
}

}  // namespace velmora::onvif
