#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/search_packet.h"

namespace velmora {

// The value of one hexadecimal digit, either case; -1 for any other character.
int HexDigit(char c);

// "%d.%d.%d.%d", lowest offset first.
std::string FormatDottedAddress(const Ipv4Address& address);
// "%03d.%03d.%03d.%03d": compares as text the way the octets compare as numbers.
std::string FormatPaddedAddress(const Ipv4Address& address);
// "%02X:%02X:%02X:%02X:%02X:%02X", as the table, the logs and the command
// line show a MAC.
std::string FormatMacText(const MacAddress& mac);
// The MAC as the table's column, the journal and every result document show it.
std::string FormatMacColumn(const MacAddress& mac);
// Split at '.', the first four parts read as leading decimal digits (empty or
// missing parts are 0); part 1 goes to the lowest offset. Parts above 255 keep
// their low byte, as the address field never produces them.
Ipv4Address ParseDottedAddress(std::string_view text);
// Strict form for command-line input: exactly four parts of 0..255.
std::optional<Ipv4Address> ParseStrictAddress(std::string_view text);
// Strict form for a typed or planned MAC: six pairs of hexadecimal digits,
// either case, all joined by ':' or all by '-'.
std::optional<MacAddress> ParseStrictMac(std::string_view text);

}  // namespace velmora
