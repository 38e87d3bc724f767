#include "operations/ip_assignment.h"

#include "protocol/address_text.h"

namespace velmora {

IpSetupTexts IpSetupTextsOf(const SearchPacket& record) {
    return {FormatDottedAddress(record.ipAddress()), FormatDottedAddress(record.gateway()),
            FormatDottedAddress(record.netMask()), FormatDottedAddress(record.dns1()),
            FormatDottedAddress(record.dns2())};
}

void ApplyIpSetup(SearchPacket& record, const IpSetupTexts& texts) {
    record.setAddress(Ipv4Field::kNewIpAddress, ParseDottedAddress(texts.ipAddress));
    record.setAddress(Ipv4Field::kGateway, ParseDottedAddress(texts.gateway));
    record.setAddress(Ipv4Field::kNetMask, ParseDottedAddress(texts.netMask));
    record.setAddress(Ipv4Field::kDns1, ParseDottedAddress(texts.dns1));
    record.setAddress(Ipv4Field::kDns2, ParseDottedAddress(texts.dns2));
}

Ipv4Address AssignedAddress(const Ipv4Address& first, std::size_t position, bool continuous) {
    Ipv4Address address = first;
    if (continuous) {
        address[3] = static_cast<std::uint8_t>((first[3] + position) % 256);
    }
    return address;
}

std::vector<Ipv4Address> AssignAddresses(const Ipv4Address& first, std::size_t count,
                                         bool continuous) {
    std::vector<Ipv4Address> addresses;
    addresses.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        addresses.push_back(AssignedAddress(first, k, continuous));
    }
    return addresses;
}

SearchPacket MakeSingleIpChange(const SearchPacket& edited) {
    SearchPacket request = edited;
    request.WriteRequestOp(PKT_IP_CHANGE);
    return request;
}

void WriteIpChange(SearchPacket& rowRecord, const Ipv4Address& address,
                   const Ipv4Address& gateway) {
    rowRecord.setAddress(Ipv4Field::kNewIpAddress, address);
    rowRecord.setAddress(Ipv4Field::kGateway, gateway);
    rowRecord.WriteRequestOp(PKT_IP_CHANGE);
}

}  // namespace velmora
