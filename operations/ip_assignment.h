#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "protocol/search_packet.h"

namespace velmora {

// The texts of the IP change dialog's five address fields, as the operator
// left them.
struct IpSetupTexts {
    std::string ipAddress;
    std::string gateway;
    std::string netMask;
    std::string dns1;
    std::string dns2;
};

// The fields as the dialog shows them for a camera's record.
IpSetupTexts IpSetupTextsOf(const SearchPacket& record);
// "Apply": every field is parsed leniently and written into the record; the
// address goes to newIpAddress, so ipAddress still names the camera.
void ApplyIpSetup(SearchPacket& record, const IpSetupTexts& texts);

// The address the camera at `position` (0 for the first selected row in list
// order) is given when several cameras change at once: the first three octets
// of `first` always, the last one counted on modulo 256 without carry when
// continuous, kept when static.
Ipv4Address AssignedAddress(const Ipv4Address& first, std::size_t position, bool continuous);
std::vector<Ipv4Address> AssignAddresses(const Ipv4Address& first, std::size_t count,
                                         bool continuous);

// One camera: the edited record itself, as a request.
SearchPacket MakeSingleIpChange(const SearchPacket& edited);
// Several cameras: a row's own record becomes the request; only the address to
// set and the gateway change, its net mask and DNS stay the camera's.
void WriteIpChange(SearchPacket& rowRecord, const Ipv4Address& address, const Ipv4Address& gateway);

}  // namespace velmora
