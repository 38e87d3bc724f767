#pragma once

#include <optional>
#include <string>

#include "onvif/soap_calls.h"
#include "onvif/xml_reading.h"

namespace velmora::onvif {

// Each reads the payload of one response element (already matched by name);
// nullopt when a part it cannot do without is missing or impossible.
std::optional<DeviceReply> ReadNetworkInterfaces(const XmlElement& response);
std::optional<DeviceReply> ReadDns(const XmlElement& response);
std::optional<DeviceReply> ReadGateway(const XmlElement& response);
std::optional<DeviceReply> ReadNtp(const XmlElement& response);

// The trimmed text of the schema-namespace child `local`, empty when absent.
std::string SchemaText(const XmlElement& parent, std::string_view local);

}  // namespace velmora::onvif
