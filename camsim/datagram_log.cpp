#include "camsim/datagram_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "camsim/json_text.h"
#include "protocol/address_text.h"

namespace velmora::camsim {

std::string FormatLogLine(const ReceivedDatagram& datagram, std::int64_t elapsedMs) {
    SearchPacket::Bytes bytes{};
    const auto kept = datagram.kept();
    std::copy_n(kept.begin(), std::min(kept.size(), bytes.size()), bytes.begin());
    const SearchPacket p(bytes);
    JsonObject json;
    json.number("t_ms", elapsedMs)
        .number("op", p.op())
        .number("sub_op", p.subOp())
        .text("mac", FormatMacText(p.macAddress()))
        .text("from", FormatDottedAddress(datagram.from))
        .text("to", FormatDottedAddress(datagram.to))
        .number("len", static_cast<std::int64_t>(datagram.length))
        .boolean("magic_ok", p.hasMagic())
        .number("tag", p.tag())
        .text("ip", FormatDottedAddress(p.ipAddress()))
        .text("new_ip", FormatDottedAddress(p.newIpAddress()))
        .text("gateway", FormatDottedAddress(p.gateway()))
        .text("netmask", FormatDottedAddress(p.netMask()))
        .text("dns1", FormatDottedAddress(p.dns1()))
        .text("dns2", FormatDottedAddress(p.dns2()))
        .number("mode_flags", p.modeFlags())
        .text("new_mac", FormatMacText(p.newMacAddress()))
        .number("http_port", p.httpPort())
        .text("version", p.firmwareVersion());
    return json.str();
}

std::optional<std::string> DatagramLog::Open(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return "cannot open the log '" + path + "': " + std::strerror(errno);
    }
    m_fd = std::move(fd);
    return std::nullopt;
}

bool DatagramLog::Write(const ReceivedDatagram& datagram, std::int64_t elapsedMs) {
    if (!m_fd.valid()) {
        return true;
    }
    return WriteLine(FormatLogLine(datagram, elapsedMs));
}

bool DatagramLog::WriteLine(std::string_view text) {
    if (!m_fd.valid()) {
        return true;
    }
    const std::string line = std::string(text) + '\n';
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd.get(), line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace velmora::camsim
