#include "protocol/camera_address.h"

#include <algorithm>

#include "protocol/address_text.h"
#include "protocol/ipv4_subnet.h"

namespace velmora {

AddressUse CameraAddressUse(const Ipv4Address& address, const std::optional<Ipv4Address>& current,
                            std::span<const Ipv4Address> thisPc,
                            const std::optional<Ipv4Address>& netMask) {
    if (current && address == *current) {
        return AddressUse::kUsable;
    }
    const std::uint8_t first = address[0];
    if (first == 0) {
        return AddressUse::kThisNetwork;
    }
    if (first >= 224 && first <= 239) {
        return AddressUse::kMulticast;
    }
    if (address == Ipv4Address{255, 255, 255, 255}) {
        return AddressUse::kLimitedBroadcast;
    }
    if (first >= 240) {
        return AddressUse::kReserved;
    }
    if (std::find(thisPc.begin(), thisPc.end(), address) != thisPc.end()) {
        return AddressUse::kThisPc;
    }
    if (first == 127 && !(current && (*current)[0] == 127)) {
        return AddressUse::kLoopback;
    }
    if (netMask) {
        const std::optional<int> prefix = MaskPrefix(*netMask);
        if (prefix && *prefix <= 30) {
            const Ipv4Subnet subnet{address, *netMask};
            if (address == subnet.network()) {
                return AddressUse::kSubnetNetwork;
            }
            if (address == subnet.broadcast()) {
                return AddressUse::kSubnetBroadcast;
            }
        }
    }
    return AddressUse::kUsable;
}

std::string AddressUseText(const Ipv4Address& address, AddressUse use,
                           const std::optional<Ipv4Address>& netMask) {
    const std::string text = FormatDottedAddress(address);
    const std::string subnet =
        netMask ? Ipv4Subnet{address, *netMask}.text() : std::string("its subnet");
    switch (use) {
        case AddressUse::kUsable:
            return "";
        case AddressUse::kThisNetwork:
            return text + " is in 0.0.0.0/8, which is no host's address";
        case AddressUse::kLoopback:
            return text + " is a loopback address, only for a camera already on loopback";
        case AddressUse::kMulticast:
            return text + " is a multicast address";
        case AddressUse::kReserved:
            return text + " is a reserved address";
        case AddressUse::kLimitedBroadcast:
            return text + " is the broadcast address of every network";
        case AddressUse::kThisPc:
            return text + " is an address of this PC";
        case AddressUse::kSubnetNetwork:
            return text + " is the network address of " + subnet;
        case AddressUse::kSubnetBroadcast:
            return text + " is the broadcast address of " + subnet;
    }
    return "";
}

std::optional<std::string> CameraAddressRefusal(const Ipv4Address& address,
                                                const std::optional<Ipv4Address>& current,
                                                std::span<const Ipv4Address> thisPc,
                                                const std::optional<Ipv4Address>& netMask) {
    const AddressUse use = CameraAddressUse(address, current, thisPc, netMask);
    if (use == AddressUse::kUsable) {
        return std::nullopt;
    }
    return AddressUseText(address, use, netMask);
}

}  // namespace velmora
