#include "fake_onvif_device.h"

namespace velmora::test {
namespace {

std::string Envelope(const std::string& content) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
           "xmlns:ter=\"http://www.onvif.org/ver10/error\"><s:Body>" +
           content + "</s:Body></s:Envelope>";
}

std::string Fault(const std::string& code, const std::string& subcode, const std::string& reason) {
    return Envelope("<s:Fault><s:Code><s:Value>" + code + "</s:Value><s:Subcode><s:Value>" +
                    subcode + "</s:Value></s:Subcode></s:Code><s:Reason><s:Text xml:lang=\"en\">" +
                    reason + "</s:Text></s:Reason></s:Fault>");
}

std::string DateTime(std::int64_t deviceNow) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(deviceNow).toUTC();
    auto tag = [](const char* name, int value) {
        return "<tt:" + std::string(name) + ">" + std::to_string(value) + "</tt:" + name + ">";
    };
    return "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
           "<tt:DateTimeType>NTP</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings>"
           "<tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone><tt:UTCDateTime><tt:Time>" +
           tag("Hour", at.time().hour()) + tag("Minute", at.time().minute()) +
           tag("Second", at.time().second()) + "</tt:Time><tt:Date>" +
           tag("Year", at.date().year()) + tag("Month", at.date().month()) +
           tag("Day", at.date().day()) +
           "</tt:Date></tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
}

std::string Interface(const char* token, bool enabled, const char* mac, const char* address) {
    return std::string("<tds:NetworkInterfaces token=\"") + token + "\"><tt:Enabled>" +
           (enabled ? "true" : "false") + "</tt:Enabled><tt:Info><tt:Name>" + token +
           "</tt:Name><tt:HwAddress>" + mac +
           "</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info><tt:IPv4><tt:Enabled>true</tt:Enabled>"
           "<tt:Config><tt:Manual><tt:Address>" +
           address +
           "</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP>"
           "</tt:Config></tt:IPv4></tds:NetworkInterfaces>";
}

std::string Content(const std::string& action, std::int64_t deviceNow) {
    if (action == "GetSystemDateAndTime") {
        return DateTime(deviceNow);
    }
    if (action == "GetHostname") {
        return "<tds:GetHostnameResponse><tds:HostnameInformation><tt:FromDHCP>false</tt:FromDHCP>"
               "<tt:Name>cam-seven</tt:Name></tds:HostnameInformation></tds:GetHostnameResponse>";
    }
    if (action == "GetDeviceInformation") {
        return "<tds:GetDeviceInformationResponse><tds:Manufacturer>Acme</tds:Manufacturer>"
               "<tds:Model>Eye 2</tds:Model><tds:FirmwareVersion>4.1.2</tds:FirmwareVersion>"
               "<tds:SerialNumber>SN123</tds:SerialNumber><tds:HardwareId>HW9</tds:HardwareId>"
               "</tds:GetDeviceInformationResponse>";
    }
    if (action == "GetNetworkInterfaces") {
        return "<tds:GetNetworkInterfacesResponse>" +
               Interface("eth1", false, "66:66:66:66:66:66", "10.9.9.9") +
               Interface("eth0", true, "00:11:22:33:44:55", "192.168.7.20") +
               "</tds:GetNetworkInterfacesResponse>";
    }
    if (action == "GetDNS") {
        return "<tds:GetDNSResponse><tds:DNSInformation><tt:FromDHCP>false</tt:FromDHCP>"
               "<tt:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>192.168.7.2</tt:IPv4Address>"
               "</tt:DNSManual><tt:DNSManual><tt:Type>IPv4</tt:Type>"
               "<tt:IPv4Address>192.168.7.3</tt:IPv4Address></tt:DNSManual></tds:DNSInformation>"
               "</tds:GetDNSResponse>";
    }
    if (action == "GetNetworkDefaultGateway") {
        return "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway>"
               "<tt:IPv4Address>192.168.7.1</tt:IPv4Address></tds:NetworkGateway>"
               "</tds:GetNetworkDefaultGatewayResponse>";
    }
    return "<tds:GetNTPResponse><tds:NTPInformation><tt:FromDHCP>false</tt:FromDHCP>"
           "<tt:NTPManual><tt:Type>DNS</tt:Type><tt:DNSname>ntp.example.org</tt:DNSname>"
           "</tt:NTPManual></tds:NTPInformation></tds:GetNTPResponse>";
}

const std::string kNotAuthorized = Fault("s:Sender", "ter:NotAuthorized", "Sender not authorized");

}  // namespace

void FakeOnvifDevice::Answer(QTcpSocket* socket, const SeenRequest& request) {
    if (!IsOpenCall(request.action)) {
        switch (m_setup.login) {
            case FakeLogin::kNone:
                break;
            case FakeLogin::kUsernameToken:
                if (!TokenAccepted(request)) {
                    return Reply(socket, 400, kNotAuthorized);
                }
                break;
            case FakeLogin::kHttpDigest:
                if (!DigestAccepted(request)) {
                    return Reply(socket, 401, kNotAuthorized,
                                 "WWW-Authenticate: Basic realm=\"fake\"\r\n"
                                 "WWW-Authenticate: Digest realm=\"fake\", qop=\"auth\", "
                                 "nonce=\"n0nce\", algorithm=MD5\r\n");
                }
                break;
            case FakeLogin::kBasicOnly:
                loginRequests += request.authorization.empty() ? 0 : 1;
                return Reply(socket, 401, kNotAuthorized,
                             "WWW-Authenticate: Basic realm=\"fake\"\r\n");
        }
    }
    if (request.action == m_setup.faultAction) {
        return Reply(socket, 500, Fault("s:Receiver", "ter:ActionNotSupported", "Not supported"));
    }
    if (request.action == m_setup.oversizedAction) {
        return Reply(socket, 200, Envelope(std::string(300 * 1024, ' ')));
    }
    Reply(socket, 200, Envelope(Content(request.action, DeviceNow())));
}

void FakeOnvifDevice::Reply(QTcpSocket* socket, int status, const std::string& body,
                            const std::string& extraHeaders) {
    const std::string head = "HTTP/1.1 " + std::to_string(status) +
                             " Reply\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n" +
                             extraHeaders + "\r\n";
    socket->write(QByteArray::fromStdString(head + body));
    socket->disconnectFromHost();
}

}  // namespace velmora::test
