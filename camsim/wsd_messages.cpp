#include "camsim/wsd_messages.h"

#include "camsim/onvif_crypto.h"

namespace velmora::camsim {
namespace {

constexpr std::string_view kDiscoveryNs = "http://schemas.xmlsoap.org/ws/2005/04/discovery";

std::string MessageId() {
    const std::string hex = RandomHex(16);
    return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-4" + hex.substr(13, 3) +
           "-a" + hex.substr(17, 3) + "-" + hex.substr(20, 12);
}

std::string Envelope(std::string_view action, std::string_view extraHeaders, AppSequence sequence,
                     std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"" +
           std::string(kDiscoveryNs) +
           "\" "
           "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><env:Header>"
           "<wsa:MessageID>" +
           MessageId() + "</wsa:MessageID>" + std::string(extraHeaders) + "<wsa:Action>" +
           std::string(action) + "</wsa:Action><d:AppSequence InstanceId=\"" +
           std::to_string(sequence.instanceId) + "\" MessageNumber=\"" +
           std::to_string(sequence.messageNumber) + "\"/></env:Header><env:Body>" +
           std::string(body) + "</env:Body></env:Envelope>";
}

std::string EndpointReference(const OnvifIdentity& camera) {
    return "<wsa:EndpointReference><wsa:Address>" + camera.endpoint +
           "</wsa:Address></wsa:EndpointReference>";
}

// What a match and a Hello say of the camera, in this order.
std::string Description(const OnvifIdentity& camera) {
    const std::string scope = "onvif://www.onvif.org/";
    return EndpointReference(camera) +
           "<d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types><d:Scopes>" + scope +
           "type/video_encoder " + scope + "name/" + XmlEscape(camera.name) + " " + scope +
           "hardware/" + XmlEscape(camera.model) + " " + scope + "location/" +
           XmlEscape(camera.location) + "</d:Scopes><d:XAddrs>" + XAddr(camera) +
           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>";
}

std::string Relates(std::string_view relatesTo) {
    return "<wsa:RelatesTo>" + XmlEscape(relatesTo) +
           "</wsa:RelatesTo><wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/"
           "anonymous</wsa:To>";
}

constexpr std::string_view kToGroup =
    "<wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>";

}  // namespace

std::string ProbeMatches(const OnvifIdentity& camera, std::string_view relatesTo,
                         AppSequence sequence) {
    return Envelope(std::string(kDiscoveryNs) + "/ProbeMatches", Relates(relatesTo), sequence,
                    "<d:ProbeMatches><d:ProbeMatch>" + Description(camera) +
                        "</d:ProbeMatch></d:ProbeMatches>");
}

std::string Hello(const OnvifIdentity& camera, AppSequence sequence) {
    return Envelope(std::string(kDiscoveryNs) + "/Hello", kToGroup, sequence,
                    "<d:Hello>" + Description(camera) + "</d:Hello>");
}

std::string Bye(const OnvifIdentity& camera, AppSequence sequence) {
    return Envelope(std::string(kDiscoveryNs) + "/Bye", kToGroup, sequence,
                    "<d:Bye>" + EndpointReference(camera) + "</d:Bye>");
}

std::vector<std::string> GarbageDatagrams(const OnvifIdentity& camera, std::string_view relatesTo,
                                          AppSequence sequence) {
    std::vector<std::string> datagrams;
    const std::string match = ProbeMatches(camera, relatesTo, sequence);
    datagrams.push_back(match.substr(0, match.size() / 2));
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE env:Envelope [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            laughs += "&l" + std::to_string(i - 1) + ";";
        }
        laughs += "\">";
    }
    const std::size_t body = match.find("<env:Envelope");
    laughs += "]>" + match.substr(body);
    laughs.insert(laughs.find("</d:Scopes>"), " onvif://www.onvif.org/name/&l9;");
    datagrams.push_back(std::move(laughs));
    datagrams.push_back(Envelope("http://example.invalid/camsim/Unknown", Relates(relatesTo),
                                 sequence, "<x:Unknown xmlns:x=\"http://example.invalid/x\"/>"));
    // Its own match again, so that a reader that takes it lists no extra camera.
    std::string padded = match;
    const std::size_t end = padded.rfind("</env:Envelope>");
    const std::string filler(kLargestUdpPayload - padded.size() - 7, ' ');
    padded.insert(end, "<!--" + filler + "-->");
    datagrams.push_back(std::move(padded));
    return datagrams;
}

bool TypesMatch(std::string_view types) {
    while (true) {
        const std::size_t start = types.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) {
            return true;
        }
        types = types.substr(start);
        const std::size_t end = std::min(types.find_first_of(" \t\r\n"), types.size());
        const std::string_view type = types.substr(0, end);
        const std::size_t colon = type.find(':');
        const std::string_view local =
            colon == std::string_view::npos ? type : type.substr(colon + 1);
        if (local != "Device" && local != "NetworkVideoTransmitter") {
            return false;
        }
        types = types.substr(end);
    }
}

}  // namespace velmora::camsim
