#include "camsim/camera_set.h"

#include <algorithm>
#include <array>
#include <limits>

#include "camsim/address_blocks.h"
#include "camsim/json_line.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

// Small, fast and the same on every platform, unlike the standard distributions.
class SplitMix64 final {
  public:
    explicit SplitMix64(std::uint64_t state) : m_state(state) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }

  private:
    std::uint64_t m_state;
};

bool Contains(const std::vector<std::size_t>& indices, std::size_t index) {
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

bool IsUsableHost(std::uint32_t value) {
    const std::uint32_t last = value & 0xFF;
    return last != 0 && last != 0xFF;
}

Ipv4Address RandomLoopback(SplitMix64& random) {
    return {127, static_cast<std::uint8_t>(random.below(256)),
            static_cast<std::uint8_t>(random.below(256)),
            static_cast<std::uint8_t>(1 + random.below(254))};
}

std::string RandomVersion(SplitMix64& random) {
    // Up to nine digits keeps every version inside a signed 32-bit number.
    std::uint32_t limit = 10;
    for (std::uint32_t digits = 1 + random.below(9); digits > 1; --digits) {
        limit *= 10;
    }
    return std::to_string(random.below(limit));
}

void FillUninterpreted(SearchPacket::Bytes& bytes, SplitMix64& random) {
    for (const auto& [begin, end] : kUninterpretedRanges) {
        for (std::size_t i = begin; i < end; ++i) {
            bytes[i] = static_cast<std::uint8_t>(random.next());
        }
    }
}

SimCamera MakeCamera(const CamsimOptions& options, std::size_t index, const Ipv4Address& address) {
    SplitMix64 random(options.seed * 0x100000001B3ULL + index);
    SplitMix64 seedRandom(options.seed);
    const std::uint64_t macPrefix = seedRandom.next();

    SearchPacket::Bytes bytes{};
    FillUninterpreted(bytes, random);
    std::copy(kMagic.begin(), kMagic.end(), bytes.begin() + packet_offset::kMagic);
    SimCamera camera;
    camera.address = address;
    SearchPacket& record = camera.record;
    record = SearchPacket(bytes);
    record.setOp(PKT_ANSWER);
    record.setAddress(Ipv4Field::kIpAddress, address);
    // The address's last three bytes, and its first unless it is 127:
    // simulators whose ranges do not overlap never give two cameras one MAC,
    // even when a search reaches cameras of several blocks.
    record.setMacAddress({0x02, static_cast<std::uint8_t>(macPrefix), address[1], address[2],
                          address[3],
                          static_cast<std::uint8_t>(address[0] == 127 ? 0 : address[0])});

    constexpr std::array<std::uint32_t, 4> kMaskBits = {8, 16, 24, 25};
    const std::uint32_t maskBits = kMaskBits[random.below(kMaskBits.size())];
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - maskBits);
    record.setAddress(Ipv4Field::kNetMask, FromHostOrder(mask));
    record.setAddress(Ipv4Field::kGateway, FromHostOrder((ToHostOrder(address) & mask) | 1));
    record.setAddress(Ipv4Field::kDns1, RandomLoopback(random));
    record.setAddress(Ipv4Field::kDns2, RandomLoopback(random));

    record.setHttpPort(random.below(4) != 0 ? 80 : 1024 + random.below(64512));
    record.setRtspPort(random.below(4) != 0 ? 554 : 1024 + random.below(64512));
    record.setFirmwareVersion(RandomVersion(random));
    // Now and then a bit the program must not interpret.
    record.setModeFlags(random.below(4) | (random.below(8) == 0 ? 0x100U : 0U));

    const std::size_t ordinal = index + 1;
    const EvidenceFaults& faults = options.evidenceFaults;
    camera.shortAnswer = (options.shortEvery != 0 && ordinal % options.shortEvery == 0) ||
                         Contains(faults.noRunTime, index);
    record.setRunTime(camera.shortAnswer ? 0 : 1 + random.below(400 * 86400));
    camera.ignoresRequests = options.ignoreEvery != 0 && ordinal % options.ignoreEvery == 0;
    camera.ignoresFactorySet = Contains(faults.ignoreFactory, index);
    camera.ignoresReboot = Contains(faults.ignoreReboot, index);
    camera.zeroRunTime = Contains(faults.zeroRunTime, index);
    camera.answersTwice = Contains(faults.answerTwice, index);
    camera.onvifOnly = options.onvif.OnlyOnvif(index);
    if (options.badEvery != 0 && ordinal % options.badEvery == 0) {
        camera.fault = static_cast<AnswerFault>((ordinal / options.badEvery) % kAnswerFaultCount);
    }
    return camera;
}

}  // namespace

std::uint32_t RunTimeAt(const SimCamera& camera, SimClock::time_point now) {
    if (camera.shortAnswer || camera.zeroRunTime) {
        return 0;
    }
    const std::uint32_t base = camera.record.runTime();
    if (now <= camera.bootedAt) {
        return base;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - camera.bootedAt);
    const std::uint64_t total = std::uint64_t{base} + static_cast<std::uint64_t>(seconds.count());
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}

std::string_view FaultName(AnswerFault fault) {
    switch (fault) {
        case AnswerFault::kWrongMagic:
            return "wrong_magic";
        case AnswerFault::kAckOp:
            return "ack_op";
        case AnswerFault::kUfiVersion:
            return "ufi_version";
        case AnswerFault::kCutShort:
            return "cut_short";
        case AnswerFault::kTooLong:
            return "too_long";
    }
    return "unknown";
}

std::optional<std::string> GenerateCameras(const CamsimOptions& options,
                                           std::vector<SimCamera>& cameras) {
    cameras.clear();
    const auto block = BlockOf(options.firstIp);
    if (!block) {
        return "--first-ip " + FormatDottedAddress(options.firstIp) +
               " lies in none of 127.0.0.0/8, 198.18.0.0/15 and 169.254.0.0/16";
    }
    cameras.reserve(options.count);
    // 64 bits, so that counting on past the block's last address cannot wrap.
    std::uint64_t next = ToHostOrder(options.firstIp);
    for (std::size_t index = 0; index < options.count; ++index) {
        while (next <= block->last && !IsUsableHost(static_cast<std::uint32_t>(next))) {
            ++next;
        }
        if (next > block->last) {
            return std::to_string(options.count) + " cameras from " +
                   FormatDottedAddress(options.firstIp) + " would leave " +
                   std::string(block->text);
        }
        cameras.push_back(
            MakeCamera(options, index, FromHostOrder(static_cast<std::uint32_t>(next))));
        ++next;
    }
    for (const SameMacPair& pair : options.sameMac) {
        cameras[pair.clone].record.setMacAddress(cameras[pair.original].record.macAddress());
    }
    return std::nullopt;
}

MacAddress FaultMac(const MacAddress& cameraMac) {
    MacAddress mac = cameraMac;
    mac[0] = 0x0A;  // still a local unicast address, but no camera's
    return mac;
}

std::size_t WriteAnswer(const SimCamera& camera, std::uint32_t tag, SimClock::time_point now,
                        DatagramBuffer& out) {
    SearchPacket answer = camera.record;
    answer.setTag(tag);  // echoed, so the program can refresh a listed camera's tag
    answer.setRunTime(RunTimeAt(camera, now));
    std::copy(answer.bytes().begin(), answer.bytes().end(), out.begin());
    return camera.shortAnswer ? kShortPacketSize : kPacketSize;
}

std::size_t WriteFaultAnswer(const SimCamera& camera, std::uint32_t tag, SimClock::time_point now,
                             DatagramBuffer& out) {
    SearchPacket answer = camera.record;
    answer.setTag(tag);
    answer.setRunTime(RunTimeAt(camera, now));
    answer.setMacAddress(FaultMac(camera.record.macAddress()));
    std::size_t length = kPacketSize;
    switch (camera.fault.value_or(AnswerFault::kWrongMagic)) {
        case AnswerFault::kWrongMagic: {
            SearchPacket::Bytes bytes = answer.bytes();
            std::reverse_copy(kMagic.begin(), kMagic.end(), bytes.begin() + packet_offset::kMagic);
            answer = SearchPacket(bytes);
            break;
        }
        case AnswerFault::kAckOp:
            answer.setOp(PKT_ACK);
            break;
        case AnswerFault::kUfiVersion:
            answer.setFirmwareVersion("Ufi" + camera.record.firmwareVersion());
            break;
        case AnswerFault::kCutShort:
            length = kShortPacketSize - 1;
            break;
        case AnswerFault::kTooLong:
            length = kPacketSize + 1;
            break;
    }
    out.fill(0);
    std::copy(answer.bytes().begin(), answer.bytes().end(), out.begin());
    return length;
}

std::string DescribeCamera(const SimCamera& camera) {
    const SearchPacket& r = camera.record;
    JsonLine json;
    json["ip"] = FormatDottedAddress(r.ipAddress());
    json["mac"] = FormatMacText(r.macAddress());
    json["gateway"] = FormatDottedAddress(r.gateway());
    json["netmask"] = FormatDottedAddress(r.netMask());
    json["dns1"] = FormatDottedAddress(r.dns1());
    json["dns2"] = FormatDottedAddress(r.dns2());
    json["http_port"] = r.httpPort();
    json["rtsp_port"] = r.rtspPort();
    json["version"] = ByteText(r.firmwareVersion());
    json["mode_flags"] = r.modeFlags();
    json["run_time"] = r.runTime();
    json["short"] = camera.shortAnswer;
    json["ignores_requests"] = camera.ignoresRequests;
    json["ignores_factory_set"] = camera.ignoresFactorySet;
    json["ignores_reboot"] = camera.ignoresReboot;
    if (camera.fault) {
        json["fault"] = FaultName(*camera.fault);
        json["fault_mac"] = FormatMacText(FaultMac(r.macAddress()));
    }
    return LineText(json);
}

}  // namespace velmora::camsim
