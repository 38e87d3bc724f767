#include "protocol/address_text.h"

#include <string_view>

namespace velmora {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

namespace {

// Every row of a search formats five addresses and a MAC: by hand, not by
// printf, which costs the table's intake a fifth of its time.
char* PutDecimal(char* out, std::uint8_t value) {
    if (value >= 100) {
        *out++ = static_cast<char>('0' + value / 100);
    }
    if (value >= 10) {
        *out++ = static_cast<char>('0' + value / 10 % 10);
    }
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

char* PutPadded(char* out, std::uint8_t value) {
    *out++ = static_cast<char>('0' + value / 100);
    *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

template <char* (*Put)(char*, std::uint8_t)>
std::string FormatAddressWith(const Ipv4Address& a) {
    char buffer[16];
    char* out = buffer;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i != 0) {
            *out++ = '.';
        }
        out = Put(out, a[i]);
    }
    return std::string(buffer, out);
}

}  // namespace

std::string FormatDottedAddress(const Ipv4Address& a) {
    return FormatAddressWith<PutDecimal>(a);
}

std::string FormatMacText(const MacAddress& m) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    char buffer[17];
    char* out = buffer;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (i != 0) {
            *out++ = ':';
        }
        *out++ = kHex[m[i] >> 4];
        *out++ = kHex[m[i] & 0x0F];
    }
    return std::string(buffer, out);
}

std::string FormatMacColumn(const MacAddress& mac) {
    return FormatMacText(mac);
}

std::string FormatPaddedAddress(const Ipv4Address& a) {
    return FormatAddressWith<PutPadded>(a);
}

Ipv4Address ParseDottedAddress(std::string_view text) {
    Ipv4Address address{};
    std::size_t part = 0;
    std::uint32_t value = 0;
    bool inDigits = true;
    for (const char c : text) {
        if (c == '.') {
            address[part] = static_cast<std::uint8_t>(value);
            if (++part == address.size()) {
                return address;
            }
            value = 0;
            inDigits = true;
        } else if (inDigits && c >= '0' && c <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            value &= 0xFFFFFF;  // keeps the low byte right without overflow
        } else {
            inDigits = false;
        }
    }
    address[part] = static_cast<std::uint8_t>(value);
    return address;
}

std::optional<Ipv4Address> ParseStrictAddress(std::string_view text) {
    Ipv4Address address{};
    std::size_t part = 0;
    std::size_t digits = 0;
    unsigned value = 0;
    for (const char c : text) {
        if (c == '.') {
            if (digits == 0 || part == 3) {
                return std::nullopt;
            }
            address[part++] = static_cast<std::uint8_t>(value);
            value = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            if (value > 255) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || part != 3) {
        return std::nullopt;
    }
    address[3] = static_cast<std::uint8_t>(value);
    return address;
}

std::optional<MacAddress> ParseStrictMac(std::string_view text) {
    if (text.size() != 17) {
        return std::nullopt;
    }
    const char separator = text[2];
    if (separator != ':' && separator != '-') {
        return std::nullopt;
    }
    MacAddress mac{};
    for (std::size_t k = 0; k < mac.size(); ++k) {
        const int high = HexDigit(text[k * 3]);
        const int low = HexDigit(text[k * 3 + 1]);
        if (high < 0 || low < 0 || (k < 5 && text[k * 3 + 2] != separator)) {
            return std::nullopt;
        }
        mac[k] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return mac;
}

}  // namespace velmora
