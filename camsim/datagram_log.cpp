#include "camsim/datagram_log.h"

#include <algorithm>

#include "camsim/json_line.h"
#include "protocol/address_text.h"

namespace velmora::camsim {

std::string FormatLogLine(const ReceivedDatagram& datagram, std::int64_t elapsedMs) {
    SearchPacket::Bytes bytes{};
    const auto kept = datagram.kept();
    std::copy_n(kept.begin(), std::min(kept.size(), bytes.size()), bytes.begin());
    const SearchPacket p(bytes);
    JsonLine json;
    json["t_ms"] = elapsedMs;
    json["op"] = p.op();
    json["sub_op"] = p.subOp();
    json["mac"] = FormatMacText(p.macAddress());
    json["from"] = FormatDottedAddress(datagram.from);
    json["to"] = FormatDottedAddress(datagram.to);
    json["len"] = static_cast<std::int64_t>(datagram.length);
    json["magic_ok"] = p.hasMagic();
    json["tag"] = p.tag();
    json["ip"] = FormatDottedAddress(p.ipAddress());
    json["new_ip"] = FormatDottedAddress(p.newIpAddress());
    json["gateway"] = FormatDottedAddress(p.gateway());
    json["netmask"] = FormatDottedAddress(p.netMask());
    json["dns1"] = FormatDottedAddress(p.dns1());
    json["dns2"] = FormatDottedAddress(p.dns2());
    json["mode_flags"] = p.modeFlags();
    json["new_mac"] = FormatMacText(p.newMacAddress());
    json["http_port"] = p.httpPort();
    json["version"] = ByteText(p.firmwareVersion());
    return LineText(json);
}

}  // namespace velmora::camsim
