#include <chrono>

#include "onvif/soap_calls.h"
#include "onvif/soap_reply_parts.h"

namespace velmora::onvif {
namespace {

constexpr std::size_t kMaxFaultText = 512;
constexpr std::size_t kMaxInfoText = 256;
constexpr int kMaxSubcodeDepth = 8;

std::string_view ResponseName(DeviceCall call) {
    switch (call) {
        case DeviceCall::kGetSystemDateAndTime:
            return "GetSystemDateAndTimeResponse";
        case DeviceCall::kGetHostname:
            return "GetHostnameResponse";
        case DeviceCall::kGetDeviceInformation:
            return "GetDeviceInformationResponse";
        case DeviceCall::kGetNetworkInterfaces:
            return "GetNetworkInterfacesResponse";
        case DeviceCall::kGetDNS:
            return "GetDNSResponse";
        case DeviceCall::kGetNetworkDefaultGateway:
            return "GetNetworkDefaultGatewayResponse";
        case DeviceCall::kGetNTP:
            return "GetNTPResponse";
    }
    return {};
}

std::string SoapText(const XmlElement* parent, std::string_view local) {
    const XmlElement* child = parent == nullptr ? nullptr : parent->Child(ns::kSoap, local);
    return child == nullptr ? std::string{}
                            : std::string(child->TrimmedText().substr(0, kMaxFaultText));
}

SoapFault ReadFault(const XmlElement& fault) {
    SoapFault read;
    const XmlElement* code = fault.Child(ns::kSoap, "Code");
    read.code = SoapText(code, "Value");
    // Subcodes nest; the innermost is the most specific, and any of them may
    // be the one that says the login was refused.
    const XmlElement* subcode = code == nullptr ? nullptr : code->Child(ns::kSoap, "Subcode");
    for (int depth = 0; subcode != nullptr && depth < kMaxSubcodeDepth; ++depth) {
        read.subcode = SoapText(subcode, "Value");
        if (LocalPart(read.subcode) == "NotAuthorized") {
            read.notAuthorized = true;
        }
        subcode = subcode->Child(ns::kSoap, "Subcode");
    }
    read.reason = SoapText(fault.Child(ns::kSoap, "Reason"), "Text");
    return read;
}

std::optional<int> Field(const XmlElement* parent, std::string_view local, int max) {
    if (parent == nullptr) {
        return std::nullopt;
    }
    const auto value = ReadXmlNumber(SchemaText(*parent, local), static_cast<std::uint64_t>(max));
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

std::optional<DeviceReply> ReadDateTime(const XmlElement& response) {
    const XmlElement* system = response.Child(ns::kDevice, "SystemDateAndTime");
    const XmlElement* utc = system == nullptr ? nullptr : system->Child(ns::kSchema, "UTCDateTime");
    const XmlElement* date = utc == nullptr ? nullptr : utc->Child(ns::kSchema, "Date");
    const XmlElement* time = utc == nullptr ? nullptr : utc->Child(ns::kSchema, "Time");
    const auto year = Field(date, "Year", 9999), month = Field(date, "Month", 12),
               day = Field(date, "Day", 31), hour = Field(time, "Hour", 23),
               minute = Field(time, "Minute", 59), second = Field(time, "Second", 60);
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{std::chrono::year{*year},
                                          std::chrono::month{static_cast<unsigned>(*month)},
                                          std::chrono::day{static_cast<unsigned>(*day)}};
    if (!ymd.ok()) {
        return std::nullopt;  // 30 February and the like
    }
    const auto midnight = std::chrono::sys_days{ymd}.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(midnight) +
                         std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
                         std::chrono::seconds{*second};
    return DateTimeReply{seconds.count()};
}

std::optional<DeviceReply> ReadHostname(const XmlElement& response) {
    const XmlElement* info = response.Child(ns::kDevice, "HostnameInformation");
    if (info == nullptr) {
        return std::nullopt;
    }
    return HostnameReply{SchemaText(*info, "Name").substr(0, kMaxInfoText)};
}

std::optional<DeviceReply> ReadDeviceInformation(const XmlElement& response) {
    const auto text = [&](std::string_view local) {
        const XmlElement* child = response.Child(ns::kDevice, local);
        return child == nullptr ? std::string{}
                                : std::string(child->TrimmedText().substr(0, kMaxInfoText));
    };
    return DeviceInformationReply{text("Manufacturer"), text("Model"), text("FirmwareVersion"),
                                  text("SerialNumber"), text("HardwareId")};
}

std::optional<DeviceReply> ReadResponse(DeviceCall call, const XmlElement& response) {
    switch (call) {
        case DeviceCall::kGetSystemDateAndTime:
            return ReadDateTime(response);
        case DeviceCall::kGetHostname:
            return ReadHostname(response);
        case DeviceCall::kGetDeviceInformation:
            return ReadDeviceInformation(response);
        case DeviceCall::kGetNetworkInterfaces:
            return ReadNetworkInterfaces(response);
        case DeviceCall::kGetDNS:
            return ReadDns(response);
        case DeviceCall::kGetNetworkDefaultGateway:
            return ReadGateway(response);
        case DeviceCall::kGetNTP:
            return ReadNtp(response);
    }
    return std::nullopt;
}

}  // namespace

SoapRead ReadDeviceReply(DeviceCall call, std::span<const std::uint8_t> body) {
    auto read = ReadXml(body, kMaxSoapReply);
    if (const XmlFault* fault = std::get_if<XmlFault>(&read)) {
        switch (*fault) {
            case XmlFault::kOversized:
                return SoapDrop::kOversized;
            case XmlFault::kDoctype:
                return SoapDrop::kDoctype;
            case XmlFault::kMalformed:
                return SoapDrop::kMalformed;
        }
    }
    const XmlElement* payload = SoapBodyPayload(std::get<XmlElement>(read));
    if (payload == nullptr) {
        return SoapDrop::kMalformed;
    }
    if (payload->Is(ns::kSoap, "Fault")) {
        return ReadFault(*payload);
    }
    if (!payload->Is(ns::kDevice, ResponseName(call))) {
        return SoapDrop::kUnexpected;
    }
    if (auto reply = ReadResponse(call, *payload)) {
        return std::move(*reply);
    }
    return SoapDrop::kMalformed;
}

}  // namespace velmora::onvif
