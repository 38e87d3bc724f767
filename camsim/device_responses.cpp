#include "camsim/device_responses.h"

#include <ctime>

#include "camsim/json_line.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

std::string Tag(std::string_view name, std::string_view content) {
    return "<" + std::string(name) + ">" + std::string(content) + "</" + std::string(name) + ">";
}

std::string DateAndTime(WallClock::time_point now) {
    const std::time_t seconds = WallClock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    auto n = [](int value) { return std::to_string(value); };
    return Tag("tds:SystemDateAndTime",
               Tag("tt:DateTimeType", "Manual") + Tag("tt:DaylightSavings", "false") +
                   Tag("tt:TimeZone", Tag("tt:TZ", "UTC0")) +
                   Tag("tt:UTCDateTime", Tag("tt:Time", Tag("tt:Hour", n(utc.tm_hour)) +
                                                            Tag("tt:Minute", n(utc.tm_min)) +
                                                            Tag("tt:Second", n(utc.tm_sec))) +
                                             Tag("tt:Date", Tag("tt:Year", n(utc.tm_year + 1900)) +
                                                                Tag("tt:Month", n(utc.tm_mon + 1)) +
                                                                Tag("tt:Day", n(utc.tm_mday)))));
}

std::string Interfaces(const OnvifIdentity& id) {
    const std::string address = FormatDottedAddress(id.address);
    const std::string prefix = std::to_string(id.prefixLength);
    const std::string manual = Tag("tt:Address", address) + Tag("tt:PrefixLength", prefix);
    const std::string config = id.dhcp ? Tag("tt:FromDHCP", manual) + Tag("tt:DHCP", "true")
                                       : Tag("tt:Manual", manual) + Tag("tt:DHCP", "false");
    return "<tds:NetworkInterfaces token=\"eth0\">" + Tag("tt:Enabled", "true") +
           Tag("tt:Info", Tag("tt:Name", "eth0") + Tag("tt:HwAddress", FormatMacText(id.mac)) +
                              Tag("tt:MTU", "1500")) +
           Tag("tt:IPv4", Tag("tt:Enabled", "true") + Tag("tt:Config", config)) +
           "</tds:NetworkInterfaces>";
}

std::string Ipv4Entry(std::string_view name, const Ipv4Address& address) {
    return Tag(name, Tag("tt:Type", "IPv4") + Tag("tt:IPv4Address", FormatDottedAddress(address)));
}

std::string Service(std::string_view ns, const std::string& xaddr) {
    return Tag("tds:Service", Tag("tds:Namespace", ns) + Tag("tds:XAddr", xaddr) +
                                  Tag("tds:Version", Tag("tt:Major", "2") + Tag("tt:Minor", "60")));
}

std::string Capabilities(const OnvifIdentity& id) {
    const std::string network = Tag("tt:IPFilter", "false") + Tag("tt:ZeroConfiguration", "false") +
                                Tag("tt:IPVersion6", "false") + Tag("tt:DynDNS", "false");
    const std::string system =
        Tag("tt:DiscoveryResolve", "false") + Tag("tt:DiscoveryBye", "true") +
        Tag("tt:RemoteDiscovery", "false") + Tag("tt:SystemBackup", "false") +
        Tag("tt:SystemLogging", "false") + Tag("tt:FirmwareUpgrade", "true") +
        Tag("tt:SupportedVersions", Tag("tt:Major", "2") + Tag("tt:Minor", "60"));
    return Tag("tds:Capabilities",
               Tag("tt:Device", Tag("tt:XAddr", XAddr(id)) + Tag("tt:Network", network) +
                                    Tag("tt:System", system)) +
                   Tag("tt:Media", Tag("tt:XAddr", XAddr(id, kMediaPath))));
}

std::optional<std::string> Content(std::string_view action, const OnvifIdentity& id,
                                   WallClock::time_point now) {
    if (action == "GetSystemDateAndTime") {
        return DateAndTime(now);
    }
    if (action == "GetHostname") {
        return Tag("tds:HostnameInformation", Tag("tt:FromDHCP", id.dhcp ? "true" : "false") +
                                                  Tag("tt:Name", XmlEscape(id.hostname)));
    }
    if (action == "GetDeviceInformation") {
        return Tag("tds:Manufacturer", kManufacturer) + Tag("tds:Model", XmlEscape(id.model)) +
               Tag("tds:FirmwareVersion", XmlEscape(ByteText(id.firmware))) +
               Tag("tds:SerialNumber", XmlEscape(id.serial)) +
               Tag("tds:HardwareId", XmlEscape(id.hardwareId));
    }
    if (action == "GetNetworkInterfaces") {
        return Interfaces(id);
    }
    if (action == "GetDNS") {
        return Tag("tds:DNSInformation", Tag("tt:FromDHCP", "false") +
                                             Ipv4Entry("tt:DNSManual", id.dns1) +
                                             Ipv4Entry("tt:DNSManual", id.dns2));
    }
    if (action == "GetNetworkDefaultGateway") {
        return Tag("tds:NetworkGateway", Tag("tt:IPv4Address", FormatDottedAddress(id.gateway)));
    }
    if (action == "GetNTP") {
        return Tag("tds:NTPInformation",
                   Tag("tt:FromDHCP", "false") + Ipv4Entry("tt:NTPManual", id.gateway));
    }
    if (action == "GetCapabilities") {
        return Capabilities(id);
    }
    if (action == "GetServices") {
        return Service("http://www.onvif.org/ver10/device/wsdl", XAddr(id)) +
               Service("http://www.onvif.org/ver10/media/wsdl", XAddr(id, kMediaPath));
    }
    return std::nullopt;
}

}  // namespace

bool IsOpenCall(std::string_view action) {
    return action == "GetSystemDateAndTime" || action == "GetHostname";
}

std::optional<std::string> DeviceResponse(std::string_view action, const OnvifIdentity& identity,
                                          WallClock::time_point cameraNow) {
    auto content = Content(action, identity, cameraNow);
    if (!content) {
        return std::nullopt;
    }
    const std::string name = "tds:" + std::string(action) + "Response";
    return Tag(name, *content);
}

std::string SoapEnvelope(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
           "xmlns:ter=\"http://www.onvif.org/ver10/error\">"
           "<env:Body>" +
           std::string(body) + "</env:Body></env:Envelope>";
}

std::string SoapFault(std::string_view code, std::string_view subcode, std::string_view reason) {
    return Tag("env:Fault", Tag("env:Code", Tag("env:Value", code) +
                                                Tag("env:Subcode", Tag("env:Value", subcode))) +
                                "<env:Reason><env:Text xml:lang=\"en\">" + XmlEscape(reason) +
                                "</env:Text></env:Reason>");
}

}  // namespace velmora::camsim
