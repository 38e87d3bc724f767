#include "cameras/camera_columns.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "protocol/address_text.h"

namespace velmora {
namespace {

constexpr std::array<ColumnSpec, kCameraColumnCount> kAdminColumns = {{
    {CameraColumn::kNumber, "No.", 30, "no"},
    {CameraColumn::kFirmware, "FW Ver.", 60, "fw"},
    {CameraColumn::kMac, "MAC Address", 105, "mac"},
    {CameraColumn::kIp, "IP Address", 90, "ip"},
    {CameraColumn::kGateway, "Gateway", 85, "gateway"},
    {CameraColumn::kNetMask, "Net Mask", 85, "netmask"},
    {CameraColumn::kDns1, "DNS1", 85, "dns1"},
    {CameraColumn::kDns2, "DNS2", 85, "dns2"},
    {CameraColumn::kHttp, "HTTP(P)", 55, "http"},
    {CameraColumn::kRtsp, "RTSP(P)", 55, "rtsp"},
    {CameraColumn::kRunTime, "Run Time", 105, "run_time"},
    {CameraColumn::kUpdate, "UPDATE", 55, "update"},
    {CameraColumn::kAuto, "AUTO", 40, "auto"},
    {CameraColumn::kDhcp, "DHCP", 40, "dhcp"},
    {CameraColumn::kSource, "SRC", 50, "sources"},
}};

constexpr std::array<ColumnSpec, kCameraColumnCount - 1> kNormalColumns = [] {
    std::array<ColumnSpec, kCameraColumnCount - 1> columns{};
    std::size_t out = 0;
    for (const ColumnSpec& entry : kAdminColumns) {
        if (entry.column != CameraColumn::kAuto) {
            columns[out++] = entry;
        }
    }
    return columns;
}();

// Like a C library string-to-int: blanks, a sign, digits; saturates at the
// 32-bit limits instead of overflowing.
std::int32_t ReadDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    }
    if (negative) {
        return static_cast<std::int32_t>(-value);
    }
    return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

}  // namespace

std::span<const ColumnSpec> VisibleColumns(bool adminMode) {
    if (adminMode) {
        return kAdminColumns;
    }
    return kNormalColumns;
}

std::string FormatFirmwareColumn(std::string_view storedVersion) {
    char buffer[8];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer,
                                       static_cast<std::uint32_t>(ReadDecimal(storedVersion)), 16);
    return std::string(buffer, written.ptr);
}

std::string FormatPort(std::uint32_t beValue) {
    return std::to_string(static_cast<std::int32_t>(beValue));
}

std::string FormatRunTime(std::uint32_t s) {
    if (s == 0) {
        return "0000:00:00";
    }
    // "%u Day ( %02u:%02u:%02u )", by hand: every row of a search has one.
    char buffer[32];
    char* out = std::to_chars(buffer, buffer + 10, s / 86400).ptr;
    const auto put = [&out](std::string_view text) {
        out = std::copy(text.begin(), text.end(), out);
    };
    const auto two = [&out](std::uint32_t value) {
        *out++ = static_cast<char>('0' + value / 10);
        *out++ = static_cast<char>('0' + value % 10);
    };
    put(" Day ( ");
    two((s / 3600) % 24);
    *out++ = ':';
    two((s / 60) % 60);
    *out++ = ':';
    two(s % 60);
    put(" )");
    return std::string(buffer, out);
}

std::string FormatRunTimeCell(std::uint32_t seconds) {
    return seconds == 0 ? std::string() : FormatRunTime(seconds);
}

std::string_view FormatSourceCell(bool velmora, bool onvif) {
    if (velmora && onvif) {
        return "both";
    }
    return onvif ? "onvif" : "velmora";
}

std::string_view FormatModeFlag(const SearchPacket& packet, ModeFlag flag) {
    return packet.hasModeFlag(flag) ? "ON" : "OFF";
}

CameraRowTexts MakeRowTexts(const SearchPacket& p, std::size_t rowCountBefore) {
    CameraRowTexts t;
    auto at = [&t](CameraColumn c) -> std::string& { return t[static_cast<std::size_t>(c)]; };
    at(CameraColumn::kNumber) = std::to_string(rowCountBefore + 1);
    at(CameraColumn::kFirmware) = FormatFirmwareColumn(p.firmwareVersion());
    at(CameraColumn::kMac) = FormatMacColumn(p.macAddress());
    at(CameraColumn::kIp) = FormatDottedAddress(p.ipAddress());
    at(CameraColumn::kGateway) = FormatDottedAddress(p.gateway());
    at(CameraColumn::kNetMask) = FormatDottedAddress(p.netMask());
    at(CameraColumn::kDns1) = FormatDottedAddress(p.dns1());
    at(CameraColumn::kDns2) = FormatDottedAddress(p.dns2());
    at(CameraColumn::kHttp) = FormatPort(p.httpPort());
    at(CameraColumn::kRtsp) = FormatPort(p.rtspPort());
    at(CameraColumn::kRunTime) = FormatRunTimeCell(p.runTime());
    at(CameraColumn::kUpdate) = kUpdateReady;
    at(CameraColumn::kAuto) = FormatModeFlag(p, MODE_AUTO_IP);
    at(CameraColumn::kDhcp) = FormatModeFlag(p, MODE_DHCP);
    at(CameraColumn::kSource) = FormatSourceCell(true, false);
    return t;
}

}  // namespace velmora
