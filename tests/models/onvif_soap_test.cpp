#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "onvif/soap_calls.h"
#include "onvif/xml_reading.h"

namespace velmora::onvif {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Prefixes unlike the usual ones, and the schema namespace as the default:
// only the namespace URIs may decide what an element is.
std::string Reply(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:dev=\"http://www.onvif.org/ver10/device/wsdl\""
           " xmlns=\"http://www.onvif.org/ver10/schema\">"
           "<SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string DateReply(int year, int month, int day, int hour, int minute, int second) {
    const auto n = [](int v) { return std::to_string(v); };
    return Reply(
        "<dev:GetSystemDateAndTimeResponse><dev:SystemDateAndTime>"
        "<DateTimeType>NTP</DateTimeType><DaylightSavings>false</DaylightSavings>"
        "<UTCDateTime><Time><Hour>" +
        n(hour) + "</Hour><Minute>" + n(minute) + "</Minute><Second>" + n(second) +
        "</Second></Time><Date><Year>" + n(year) + "</Year><Month>" + n(month) + "</Month><Day>" +
        n(day) +
        "</Day></Date></UTCDateTime>"
        "</dev:SystemDateAndTime></dev:GetSystemDateAndTimeResponse>");
}

template <typename T>
T ReadAs(DeviceCall call, const std::string& body) {
    const SoapRead read = ReadDeviceReply(call, Bytes(body));
    const DeviceReply* reply = std::get_if<DeviceReply>(&read);
    EXPECT_NE(reply, nullptr);
    EXPECT_TRUE(reply != nullptr && std::holds_alternative<T>(*reply));
    return reply != nullptr && std::holds_alternative<T>(*reply) ? std::get<T>(*reply) : T{};
}

TEST(OnvifSoap, ReadsTheDeviceClockAsSecondsSince1970) {
    const struct {
        int y, mo, d, h, mi, s;
        std::int64_t seconds;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {2024, 2, 29, 13, 5, 9, 1709211909},  // a leap day
        {2038, 1, 19, 3, 14, 8, 2147483648},  // past 32 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadAs<DateTimeReply>(DeviceCall::kGetSystemDateAndTime,
                                        DateReply(c.y, c.mo, c.d, c.h, c.mi, c.s))
                      .deviceUtcSeconds,
                  c.seconds)
            << c.y << "-" << c.mo << "-" << c.d;
    }
}

TEST(OnvifSoap, RefusesImpossibleDates) {
    const struct {
        int y, mo, d, h, mi, s;
    } cases[] = {{2023, 2, 29, 0, 0, 0}, {2024, 4, 31, 0, 0, 0}, {2024, 13, 1, 0, 0, 0},
                 {2024, 0, 1, 0, 0, 0},  {2024, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0},
                 {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 61}};
    for (const auto& c : cases) {
        const SoapRead read = ReadDeviceReply(DeviceCall::kGetSystemDateAndTime,
                                              Bytes(DateReply(c.y, c.mo, c.d, c.h, c.mi, c.s)));
        ASSERT_TRUE(std::holds_alternative<SoapDrop>(read)) << c.mo << "/" << c.d << " " << c.h;
        EXPECT_EQ(std::get<SoapDrop>(read), SoapDrop::kMalformed);
    }
}

TEST(OnvifSoap, ReadsHostnameAndDeviceInformation) {
    EXPECT_EQ(ReadAs<HostnameReply>(DeviceCall::kGetHostname,
                                    Reply("<dev:GetHostnameResponse><dev:HostnameInformation>"
                                          "<FromDHCP>false</FromDHCP><Name> gate-cam </Name>"
                                          "</dev:HostnameInformation></dev:GetHostnameResponse>"))
                  .name,
              "gate-cam");
    const auto info = ReadAs<DeviceInformationReply>(
        DeviceCall::kGetDeviceInformation,
        Reply("<dev:GetDeviceInformationResponse><dev:Manufacturer>Acme &amp; Co</dev:Manufacturer>"
              "<dev:Model>X-100</dev:Model><dev:FirmwareVersion>2.1.0</dev:FirmwareVersion>"
              "<dev:SerialNumber>SN42</dev:SerialNumber><dev:HardwareId>HW7</dev:HardwareId>"
              "</dev:GetDeviceInformationResponse>"));
    EXPECT_EQ(info.manufacturer, "Acme & Co");
    EXPECT_EQ(info.model, "X-100");
    EXPECT_EQ(info.firmwareVersion, "2.1.0");
    EXPECT_EQ(info.serialNumber, "SN42");
    EXPECT_EQ(info.hardwareId, "HW7");
}

std::string Interface(const std::string& token, const std::string& mac, const std::string& dhcp,
                      const std::string& ipv4Enabled = "true") {
    return "<dev:NetworkInterfaces token=\"" + token + "\"><Enabled>true</Enabled><Info><Name>" +
           token + "</Name><HwAddress>" + mac +
           "</HwAddress><MTU>1500</MTU></Info><IPv4><Enabled>" + ipv4Enabled +
           "</Enabled><Config>"
           "<Manual><Address>127.0.0.20</Address><PrefixLength>24</PrefixLength></Manual>"
           "<FromDHCP><Address>127.0.0.30</Address><PrefixLength>16</PrefixLength></FromDHCP>"
           "<DHCP>" +
           dhcp + "</DHCP></Config></IPv4></dev:NetworkInterfaces>";
}

TEST(OnvifSoap, ReadsNetworkInterfacesWithTheAddressInEffect) {
    const auto reply = ReadAs<NetworkInterfacesReply>(
        DeviceCall::kGetNetworkInterfaces,
        Reply("<dev:GetNetworkInterfacesResponse>" +
              Interface("eth0", "00:11:22:33:44:55", "false") +
              Interface("eth1", "00-11-22-aa-bb-cc", "true") + Interface("eth2", "junk", "false") +
              Interface("eth3", "00:11:22:33:44:56", "false", "false") +
              "</dev:GetNetworkInterfacesResponse>"));
    ASSERT_EQ(reply.interfaces.size(), 4u);
    const auto& manual = reply.interfaces[0];
    EXPECT_EQ(manual.token, "eth0");
    EXPECT_TRUE(manual.enabled);
    EXPECT_EQ(manual.mac, (MacAddress{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_FALSE(manual.dhcp);
    EXPECT_EQ(manual.address, (Ipv4Address{127, 0, 0, 20}));
    EXPECT_EQ(manual.prefixLength, 24);
    const auto& leased = reply.interfaces[1];
    EXPECT_EQ(leased.mac, (MacAddress{0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc}));
    EXPECT_TRUE(leased.dhcp);
    EXPECT_EQ(leased.address, (Ipv4Address{127, 0, 0, 30}));
    EXPECT_EQ(leased.prefixLength, 16);
    EXPECT_FALSE(reply.interfaces[2].mac.has_value()) << "a MAC that is no MAC is not guessed";
    EXPECT_FALSE(reply.interfaces[3].address.has_value()) << "IPv4 switched off";
}

TEST(OnvifSoap, ReadsDnsGatewayAndNtpInEffect) {
    const auto dns = ReadAs<DnsReply>(
        DeviceCall::kGetDNS,
        Reply("<dev:GetDNSResponse><dev:DNSInformation><FromDHCP>true</FromDHCP>"
              "<DNSFromDHCP><Type>IPv4</Type><IPv4Address>127.0.0.53</IPv4Address></DNSFromDHCP>"
              "<DNSFromDHCP><Type>IPv6</Type><IPv6Address>::1</IPv6Address></DNSFromDHCP>"
              "<DNSManual><Type>IPv4</Type><IPv4Address>127.0.0.99</IPv4Address></DNSManual>"
              "</dev:DNSInformation></dev:GetDNSResponse>"));
    EXPECT_TRUE(dns.fromDhcp);
    EXPECT_EQ(dns.servers, (std::vector<Ipv4Address>{{127, 0, 0, 53}}));

    const auto gateway = ReadAs<GatewayReply>(
        DeviceCall::kGetNetworkDefaultGateway,
        Reply("<dev:GetNetworkDefaultGatewayResponse><dev:NetworkGateway>"
              "<IPv4Address>127.0.0.1</IPv4Address><IPv4Address>no</IPv4Address>"
              "</dev:NetworkGateway></dev:GetNetworkDefaultGatewayResponse>"));
    EXPECT_EQ(gateway.gateways, (std::vector<Ipv4Address>{{127, 0, 0, 1}}));

    const auto ntp = ReadAs<NtpReply>(
        DeviceCall::kGetNTP,
        Reply("<dev:GetNTPResponse><dev:NTPInformation><FromDHCP>false</FromDHCP>"
              "<NTPFromDHCP><Type>DNS</Type><DNSname>leased.example</DNSname></NTPFromDHCP>"
              "<NTPManual><Type>DNS</Type><DNSname>pool.example</DNSname></NTPManual>"
              "<NTPManual><Type>IPv4</Type><IPv4Address>127.0.0.123</IPv4Address></NTPManual>"
              "</dev:NTPInformation></dev:GetNTPResponse>"));
    EXPECT_FALSE(ntp.fromDhcp);
    EXPECT_EQ(ntp.servers, (std::vector<std::string>{"pool.example", "127.0.0.123"}));
}

TEST(OnvifSoap, ReadsAFaultAndSeesNotAuthorizedAtAnyDepth) {
    const auto fault = [](const std::string& subcodes) {
        return Reply(
            "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:Sender"
            "</SOAP-ENV:Value>" +
            subcodes +
            "</SOAP-ENV:Code><SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">"
            "Sender not authorized</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault>");
    };
    const struct {
        const char* name;
        std::string body;
        std::string subcode;
        bool notAuthorized;
    } cases[] = {
        {"one level",
         fault("<SOAP-ENV:Subcode><SOAP-ENV:Value xmlns:e=\"http://www.onvif.org/ver10/error\">"
               "e:NotAuthorized</SOAP-ENV:Value></SOAP-ENV:Subcode>"),
         "e:NotAuthorized", true},
        {"nested",
         fault("<SOAP-ENV:Subcode><SOAP-ENV:Value>ter:NotAuthorized</SOAP-ENV:Value>"
               "<SOAP-ENV:Subcode><SOAP-ENV:Value>ter:Detail</SOAP-ENV:Value></SOAP-ENV:Subcode>"
               "</SOAP-ENV:Subcode>"),
         "ter:Detail", true},
        {"another fault",
         fault("<SOAP-ENV:Subcode><SOAP-ENV:Value>ter:InvalidArgVal</SOAP-ENV:Value>"
               "</SOAP-ENV:Subcode>"),
         "ter:InvalidArgVal", false},
        {"no subcode", fault(""), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SoapRead read = ReadDeviceReply(DeviceCall::kGetDeviceInformation, Bytes(c.body));
        ASSERT_TRUE(std::holds_alternative<SoapFault>(read));
        const auto& got = std::get<SoapFault>(read);
        EXPECT_EQ(got.code, "SOAP-ENV:Sender");
        EXPECT_EQ(got.subcode, c.subcode);
        EXPECT_EQ(got.reason, "Sender not authorized");
        EXPECT_EQ(got.notAuthorized, c.notAuthorized);
    }
}

std::string Nested(int depth) {
    std::string deep;
    for (int k = 0; k < depth; ++k) {
        deep += "<a>";
    }
    for (int k = 0; k < depth; ++k) {
        deep += "</a>";
    }
    return deep;
}

TEST(OnvifSoap, DropsRepliesItCannotTrust) {
    const std::string hostname = Reply(
        "<dev:GetHostnameResponse><dev:HostnameInformation><Name>a</Name>"
        "</dev:HostnameInformation></dev:GetHostnameResponse>");
    std::string oversized = hostname;
    oversized.insert(oversized.find("<SOAP-ENV:Body>"), kMaxSoapReply, ' ');
    const struct {
        const char* name;
        DeviceCall call;
        std::string body;
        SoapDrop drop;
    } cases[] = {
        {"over the cap", DeviceCall::kGetHostname, oversized, SoapDrop::kOversized},
        {"entity expansion", DeviceCall::kGetHostname,
         "<!DOCTYPE e [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>" + hostname,
         SoapDrop::kDoctype},
        {"cut short", DeviceCall::kGetHostname, hostname.substr(0, 80), SoapDrop::kMalformed},
        {"not an envelope", DeviceCall::kGetHostname, "<html><body>401</body></html>",
         SoapDrop::kMalformed},
        {"the answer to another call", DeviceCall::kGetDeviceInformation, hostname,
         SoapDrop::kUnexpected},
        {"the right name in the schema namespace", DeviceCall::kGetHostname,
         Reply("<GetHostnameResponse/>"), SoapDrop::kUnexpected},
        {"response without its content", DeviceCall::kGetDNS, Reply("<dev:GetDNSResponse/>"),
         SoapDrop::kMalformed},
        {"nested past any reply", DeviceCall::kGetHostname, Reply(Nested(100)),
         SoapDrop::kMalformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SoapRead read = ReadDeviceReply(c.call, Bytes(c.body));
        ASSERT_TRUE(std::holds_alternative<SoapDrop>(read));
        EXPECT_EQ(std::get<SoapDrop>(read), c.drop);
    }
}

}  // namespace
}  // namespace velmora::onvif
