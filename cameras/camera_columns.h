#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "protocol/address_text.h"  // FormatMacColumn, for the callers of the column texts
#include "protocol/search_packet.h"

namespace velmora {

// Every column the camera table knows, in the order of the administrator view.
enum class CameraColumn : std::uint8_t {
    kNumber,
    kFirmware,
    kMac,
    kIp,
    kGateway,
    kNetMask,
    kDns1,
    kDns2,
    kHttp,
    kRtsp,
    kRunTime,
    kUpdate,
    kAuto,
    kDhcp,
    kSource,  // not of the original table: which protocols the camera answered by
};
inline constexpr std::size_t kCameraColumnCount = 15;

struct ColumnSpec {
    CameraColumn column;
    std::string_view title;
    int width;
    std::string_view jsonKey;
};

// The shown columns: 14 in normal mode (no AUTO, DHCP at 12), 15 in administrator mode;
// SRC comes last in both.
std::span<const ColumnSpec> VisibleColumns(bool adminMode);

inline constexpr std::string_view kUpdateReady = "Ready";
// The SRC cell: "velmora", "onvif" or "both".
std::string_view FormatSourceCell(bool velmora, bool onvif);

// Column texts of one camera's answer.
std::string FormatFirmwareColumn(std::string_view storedVersion);
std::string FormatPort(std::uint32_t beValue);
// The sortable text: "0000:00:00" for 0, else "%d Day ( %02d:%02d:%02d )".
std::string FormatRunTime(std::uint32_t seconds);
// The cell: empty when the camera sent no run time.
std::string FormatRunTimeCell(std::uint32_t seconds);
std::string_view FormatModeFlag(const SearchPacket& packet, ModeFlag flag);

// All texts of a new row, indexed by CameraColumn; numbered from the row count.
using CameraRowTexts = std::array<std::string, kCameraColumnCount>;
CameraRowTexts MakeRowTexts(const SearchPacket& packet, std::size_t rowCountBefore);

}  // namespace velmora
