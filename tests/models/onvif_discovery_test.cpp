#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "onvif/discovery_message.h"
#include "onvif/xml_reading.h"

namespace velmora::onvif {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An envelope with the prefixes a device might choose, and `body` inside.
std::string Envelope(const std::string& header, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
           " xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
           "<env:Header>" +
           header + "</env:Header><env:Body>" + body + "</env:Body></env:Envelope>";
}

std::string Match(const std::string& endpoint, const std::string& version = "1") {
    return "<wsd:ProbeMatch><wsa:EndpointReference><wsa:Address>" + endpoint +
           "</wsa:Address></wsa:EndpointReference>"
           "<wsd:Types>dn:NetworkVideoTransmitter tds:Device</wsd:Types>"
           "<wsd:Scopes> onvif://www.onvif.org/name/Front%20door\n"
           "onvif://www.onvif.org/hardware/X-100 </wsd:Scopes>"
           "<wsd:XAddrs>http://127.0.0.5/onvif/device_service http://[fe80::1]/onvif/device_service"
           "</wsd:XAddrs><wsd:MetadataVersion>" +
           version + "</wsd:MetadataVersion></wsd:ProbeMatch>";
}

const std::string kHeader =
    "<wsa:MessageID>urn:uuid:reply-1</wsa:MessageID>"
    "<wsa:RelatesTo>urn:uuid:probe-1</wsa:RelatesTo>"
    "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>";

TEST(OnvifDiscovery, ReadsTwoProbeMatches) {
    const std::string reply =
        Envelope(kHeader, "<wsd:ProbeMatches>" + Match("urn:uuid:cam-a") +
                              Match("urn:uuid:cam-b", "7") + "</wsd:ProbeMatches>");
    const auto read = ReadDiscoveryMessage(Bytes(reply));
    ASSERT_TRUE(std::holds_alternative<DiscoveryMessage>(read));
    const auto& message = std::get<DiscoveryMessage>(read);
    EXPECT_EQ(message.kind, DiscoveryKind::kProbeMatches);
    EXPECT_EQ(message.messageId, "urn:uuid:reply-1");
    EXPECT_EQ(message.relatesTo, "urn:uuid:probe-1");
    ASSERT_EQ(message.matches.size(), 2u);
    const DiscoveryMatch& first = message.matches[0];
    EXPECT_EQ(first.endpoint, "urn:uuid:cam-a");
    EXPECT_EQ(first.types, (std::vector<std::string>{"dn:NetworkVideoTransmitter", "tds:Device"}));
    EXPECT_EQ(first.scopes, (std::vector<std::string>{"onvif://www.onvif.org/name/Front%20door",
                                                      "onvif://www.onvif.org/hardware/X-100"}));
    EXPECT_EQ(first.xaddrs, (std::vector<std::string>{"http://127.0.0.5/onvif/device_service",
                                                      "http://[fe80::1]/onvif/device_service"}));
    EXPECT_EQ(first.metadataVersion, 1u);
    EXPECT_EQ(message.matches[1].endpoint, "urn:uuid:cam-b");
    EXPECT_EQ(message.matches[1].metadataVersion, 7u);
}

TEST(OnvifDiscovery, ReadsHelloAndBye) {
    const std::string inner =
        "<wsa:EndpointReference><wsa:Address>urn:uuid:cam-h</wsa:Address>"
        "</wsa:EndpointReference><wsd:XAddrs>http://127.0.0.9/onvif/device_service</wsd:XAddrs>"
        "<wsd:MetadataVersion>3</wsd:MetadataVersion>";
    const struct {
        std::string element;
        DiscoveryKind kind;
    } cases[] = {{"Hello", DiscoveryKind::kHello}, {"Bye", DiscoveryKind::kBye}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string message =
            Envelope("<wsa:MessageID>urn:uuid:m</wsa:MessageID>",
                     "<wsd:" + c.element + ">" + inner + "</wsd:" + c.element + ">");
        const auto read = ReadDiscoveryMessage(Bytes(message));
        ASSERT_TRUE(std::holds_alternative<DiscoveryMessage>(read));
        const auto& got = std::get<DiscoveryMessage>(read);
        EXPECT_EQ(got.kind, c.kind);
        ASSERT_EQ(got.matches.size(), 1u);
        EXPECT_EQ(got.matches[0].endpoint, "urn:uuid:cam-h");
        EXPECT_EQ(got.matches[0].metadataVersion, 3u);
        EXPECT_EQ(got.matches[0].xaddrs.size(), 1u);
    }
}

TEST(OnvifDiscovery, DropsEachKindOfBadDatagramWithItsReason) {
    const std::string good =
        Envelope(kHeader, "<wsd:ProbeMatches>" + Match("urn:uuid:a") + "</wsd:ProbeMatches>");
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<lolz>&lol3;</lolz>";
    std::string padded = good;
    padded.insert(padded.find("<env:Header>"), kMaxDiscoveryMessage, ' ');
    std::u16string wide = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE a><a/>";
    std::string utf16;
    utf16 += "\xFF\xFE";
    for (const char16_t c : wide) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    const struct {
        const char* name;
        std::string datagram;
        DiscoveryDrop drop;
    } cases[] = {
        {"over the cap", padded, DiscoveryDrop::kOversized},
        {"billion laughs", laughs, DiscoveryDrop::kDoctype},
        {"doctype after the root", good + "<!DOCTYPE x>", DiscoveryDrop::kDoctype},
        {"doctype hidden in UTF-16", utf16, DiscoveryDrop::kDoctype},
        {"cut short", good.substr(0, good.size() - 10), DiscoveryDrop::kMalformed},
        {"not xml", "hello", DiscoveryDrop::kMalformed},
        {"empty", "", DiscoveryDrop::kMalformed},
        {"only match lacks an endpoint",
         Envelope(kHeader,
                  "<wsd:ProbeMatches><wsd:ProbeMatch><wsd:XAddrs>http://x/</wsd:XAddrs>"
                  "</wsd:ProbeMatch></wsd:ProbeMatches>"),
         DiscoveryDrop::kMalformed},
        {"only match has a version that is no number",
         Envelope(kHeader,
                  "<wsd:ProbeMatches>" + Match("urn:uuid:a", "x1") + "</wsd:ProbeMatches>"),
         DiscoveryDrop::kMalformed},
        {"a Probe from another client",
         Envelope(kHeader, "<wsd:Probe><wsd:Types>tds:Device</wsd:Types></wsd:Probe>"),
         DiscoveryDrop::kForeign},
        {"ProbeMatches in another namespace",
         Envelope(kHeader,
                  "<ProbeMatches xmlns=\"urn:other\">" + Match("urn:uuid:a") + "</ProbeMatches>"),
         DiscoveryDrop::kForeign},
        {"SOAP 1.1 envelope",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/>"
         "</s:Envelope>",
         DiscoveryDrop::kForeign},
        {"no body", "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"/>",
         DiscoveryDrop::kForeign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadDiscoveryMessage(Bytes(c.datagram));
        ASSERT_TRUE(std::holds_alternative<DiscoveryDrop>(read));
        EXPECT_EQ(std::get<DiscoveryDrop>(read), c.drop);
    }
}

TEST(OnvifDiscovery, DropsBadMatchesButKeepsTheGoodOnes) {
    const std::string noEndpoint =
        "<wsd:ProbeMatch><wsd:Types>tds:Device</wsd:Types></wsd:ProbeMatch>";
    const std::string reply =
        Envelope(kHeader, "<wsd:ProbeMatches>" + noEndpoint + Match("urn:uuid:bad", "-1") +
                              Match("urn:uuid:" + std::string(2000, 'x')) + Match("urn:uuid:good") +
                              "</wsd:ProbeMatches>");
    const auto read = ReadDiscoveryMessage(Bytes(reply));
    ASSERT_TRUE(std::holds_alternative<DiscoveryMessage>(read));
    const auto& matches = std::get<DiscoveryMessage>(read).matches;
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].endpoint, "urn:uuid:good");
}

TEST(OnvifDiscovery, BoundsWhatOneDatagramCanMakeUsHold) {
    std::string many;
    for (int k = 0; k < 70; ++k) {
        many += Match("urn:uuid:" + std::to_string(k));
    }
    std::string scopes;
    scopes += "onvif://www.onvif.org/long/" + std::string(5000, 'y');
    for (int k = 0; k < 200; ++k) {
        scopes += " onvif://www.onvif.org/x/" + std::to_string(k);
    }
    std::string xaddrs;
    for (int k = 0; k < 40; ++k) {
        xaddrs += "http://127.0.0.1/" + std::to_string(k) + " ";
    }
    const std::string wide =
        "<wsd:ProbeMatch><wsa:EndpointReference><wsa:Address>urn:uuid:w</wsa:Address>"
        "</wsa:EndpointReference><wsd:Scopes>" +
        scopes + "</wsd:Scopes><wsd:XAddrs>" + xaddrs + "</wsd:XAddrs></wsd:ProbeMatch>";
    const auto read = ReadDiscoveryMessage(
        Bytes(Envelope(kHeader, "<wsd:ProbeMatches>" + wide + many + "</wsd:ProbeMatches>")));
    ASSERT_TRUE(std::holds_alternative<DiscoveryMessage>(read));
    const auto& matches = std::get<DiscoveryMessage>(read).matches;
    EXPECT_EQ(matches.size(), 64u);
    EXPECT_EQ(matches[0].scopes.size(), 64u);
    EXPECT_EQ(matches[0].xaddrs.size(), 16u);
    EXPECT_EQ(matches[0].scopes[0].size(), 1024u) << "one overlong scope is cut, not kept whole";
    EXPECT_EQ(matches[0].scopes[1], "onvif://www.onvif.org/x/0");
}

TEST(OnvifDiscovery, ProbeAsksForBothTypesWithItsMessageId) {
    const std::string probe = MakeProbe("urn:uuid:1234<&>");
    const auto read = ReadXml(Bytes(probe), kMaxDiscoveryMessage);
    ASSERT_TRUE(std::holds_alternative<XmlElement>(read));
    const XmlElement& root = std::get<XmlElement>(read);
    const XmlElement* header = root.Child(ns::kSoap, "Header");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Child(ns::kAddressing, "MessageID")->TrimmedText(), "urn:uuid:1234<&>");
    EXPECT_EQ(header->Child(ns::kAddressing, "Action")->TrimmedText(),
              "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe");
    EXPECT_EQ(header->Child(ns::kAddressing, "To")->TrimmedText(),
              "urn:schemas-xmlsoap-org:ws:2005:04:discovery");
    const XmlElement* payload = SoapBodyPayload(root);
    ASSERT_NE(payload, nullptr);
    ASSERT_TRUE(payload->Is(ns::kDiscovery, "Probe"));
    EXPECT_EQ(payload->Child(ns::kDiscovery, "Types")->TrimmedText(),
              "tds:Device dn:NetworkVideoTransmitter");
    // Both prefixes of the Types must resolve to the right namespaces.
    EXPECT_NE(probe.find("xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""),
              std::string::npos);
    EXPECT_NE(probe.find("xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\""),
              std::string::npos);
}

TEST(OnvifDiscovery, ScopeValueDecodesItsCategory) {
    const std::vector<std::string> scopes = {
        "onvif://www.onvif.org/type/video_encoder", "onvif://www.onvif.org/name/Front%20door%2",
        "onvif://www.onvif.org/hardware/X%2d100", "onvif://www.onvif.org/location/Hall%1B%5B2J",
        "onvif://www.onvif.org/location/second"};
    const struct {
        const char* category;
        const char* value;
    } cases[] = {{"name", "Front door%2"},
                 {"hardware", "X-100"},
                 {"location", "Hall?[2J"},  // the first one wins; no escape reaches a terminal
                 {"nothing", ""},
                 {"nam", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScopeValue(scopes, c.category), c.value) << c.category;
    }
}

}  // namespace
}  // namespace velmora::onvif
