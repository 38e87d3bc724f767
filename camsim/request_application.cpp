/*
 * Applies configuration requests to a simulated camera and describes the outcome as a log line. An
 * op code is mapped to a request kind, RefusalOf and KeepsUninterpretedBytes judge the request
 * without changing anything, ApplyRequest changes the camera, and FormatApplyLine reads it as it
 * then stands. ApplyRequest does not consult RefusalOf, so the caller has to do that first.
 */
#include "camsim/request_application.h"

#include <algorithm>

#include "camsim/json_line.h"
#include "protocol/address_text.h"

namespace velmora::camsim {

std::optional<ConfigRequest> ConfigRequestOf(std::uint8_t op) {
    switch (op) {
        case PKT_IP_CHANGE:
            return ConfigRequest::kIpChange;
        case PKT_DHCP:
            return ConfigRequest::kDhcp;
        case PKT_AUTO_IP:
            return ConfigRequest::kAutoIp;
        case PKT_MAC_CHANGE:
            return ConfigRequest::kMacChange;
        case PKT_REBOOT:
            return ConfigRequest::kReboot;
        case PKT_FACTORY_SET:
            return ConfigRequest::kFactorySet;
        default:
            return std::nullopt;
    }
}

std::string_view ConfigRequestName(ConfigRequest request) {
    switch (request) {
        case ConfigRequest::kIpChange:
            return "ip_change";
        case ConfigRequest::kDhcp:
            return "dhcp";
        case ConfigRequest::kAutoIp:
            return "auto_ip";
        case ConfigRequest::kMacChange:
            return "mac_change";
        case ConfigRequest::kReboot:
            return "reboot";
        case ConfigRequest::kFactorySet:
            return "factory_set";
    }
    return "unknown";
}

namespace {

// The boot moment lies in the future: with now at 1000 ms and a quiet time of 5000 ms, bootedAt is
// 6000 ms.
void Restart(const ApplyContext& context, SimCamera& camera) {
    camera.record.setRunTime(0);
    camera.bootedAt = context.now + context.rebootQuiet;
    // A quiet period that already lasts longer is kept, so a restart cannot shorten it.
    camera.quietUntil = std::max(camera.quietUntil, camera.bootedAt);
}

// The cast drops fractions: 1.9 ms counts as 1.
std::int64_t MsSince(SimClock::time_point start, SimClock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count();
}

}  // namespace

void ApplyRequest(ConfigRequest kind, const SearchPacket& request, const ApplyContext& context,
                  SimCamera& camera) {
    SearchPacket& record = camera.record;
    switch (kind) {
        case ConfigRequest::kIpChange:
            // The five addresses are copied as they come, zeros included. Only the record changes;
            // camera.address stays.
            record.setAddress(Ipv4Field::kIpAddress, request.newIpAddress());
            record.setAddress(Ipv4Field::kGateway, request.gateway());
            record.setAddress(Ipv4Field::kNetMask, request.netMask());
            record.setAddress(Ipv4Field::kDns1, request.dns1());
            record.setAddress(Ipv4Field::kDns2, request.dns2());
            break;
        case ConfigRequest::kDhcp:
            // The request's own bit is passed on instead of a fixed true, so the same request can
            // also turn the mode off.
            record.setModeFlag(MODE_DHCP, request.hasModeFlag(MODE_DHCP));
            break;
        case ConfigRequest::kAutoIp:
            record.setModeFlag(MODE_AUTO_IP, request.hasModeFlag(MODE_AUTO_IP));
            break;
        case ConfigRequest::kMacChange:
            record.setMacAddress(request.newMacAddress());
            break;
        case ConfigRequest::kReboot:
            Restart(context, camera);
            break;
        case ConfigRequest::kFactorySet:
            // Restored field by field, because copying the whole startup record would also undo an
            // earlier MAC change.
            for (const Ipv4Field field :
                 {Ipv4Field::kIpAddress, Ipv4Field::kGateway, Ipv4Field::kNetMask, Ipv4Field::kDns1,
                  Ipv4Field::kDns2}) {
                record.setAddress(field, context.startup.address(field));
            }
            record.setModeFlags(context.startup.modeFlags());
            Restart(context, camera);
            break;
    }
}

// ignoresRequests is tested first, so a camera that also has one of the narrower flags set reports
// ignores_requests.
std::string_view RefusalOf(ConfigRequest kind, const SimCamera& camera) {
    if (camera.ignoresRequests) {
        return "ignores_requests";
    }
    if (kind == ConfigRequest::kFactorySet && camera.ignoresFactorySet) {
        return "ignores_factory_set";
    }
    if (kind == ConfigRequest::kReboot && camera.ignoresReboot) {
        return "ignores_reboot";
    }
    return {};
}

// Ranges are half open: one from 4 to 8 compares the four bytes 4 to 7. The first difference
// settles the answer.
bool KeepsUninterpretedBytes(const SearchPacket& request, const SearchPacket& record) {
    for (const auto& [begin, end] : kUninterpretedRanges) {
        if (!std::equal(request.bytes().begin() + begin, request.bytes().begin() + end,
                        record.bytes().begin() + begin)) {
            return false;
        }
    }
    return true;
}

std::string FormatApplyLine(const ApplyLog& applied, const SimCamera& camera,
                            SimClock::time_point start, SimClock::time_point now) {
    const SearchPacket& r = camera.record;
    JsonLine json;
    json["t_ms"] = MsSince(start, now);
    json["event"] = "apply";
    json["request"] = ConfigRequestName(applied.kind);
    // After an applied MAC change the record no longer holds the MAC the request was sent to, so
    // that one comes from the ApplyLog and the current one is written as now_mac.
    json["mac"] = FormatMacText(applied.addressedMac);
    json["kept_bytes"] = applied.keptBytes;
    if (!applied.refused.empty()) {
        json["refused"] = applied.refused;
    }
    json["now_mac"] = FormatMacText(r.macAddress());
    json["ip"] = FormatDottedAddress(r.ipAddress());
    json["gateway"] = FormatDottedAddress(r.gateway());
    json["netmask"] = FormatDottedAddress(r.netMask());
    json["dns1"] = FormatDottedAddress(r.dns1());
    json["dns2"] = FormatDottedAddress(r.dns2());
    json["mode_flags"] = r.modeFlags();
    json["run_time"] = RunTimeAt(camera, now);
    const bool restarts =
        applied.kind == ConfigRequest::kReboot || applied.kind == ConfigRequest::kFactorySet;
    // For a refused restart bootedAt still belongs to an earlier boot, so it is left out. An
    // applied one at 1500 ms with 3000 ms of quiet gives 4500.
    if (restarts && applied.refused.empty()) {
        json["back_at_ms"] = MsSince(start, camera.bootedAt);
    }
    json["answers_from"] = FormatDottedAddress(camera.address);
    return LineText(json);
}

}  // namespace velmora::camsim
