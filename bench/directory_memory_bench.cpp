// Bytes the camera directory keeps per camera: N Velmora cameras (one record
// answer each) against N ONVIF-only cameras (one described device each, with
// facts as a signed-in description brings them), each into a fresh
// directory. The heap in use (mapped blocks too) is read with mallinfo2
// before and after, so the
// figure is what a listed camera costs, the growth slack of the directory's
// tables included, and nothing of the search around it.
//
// usage: directory_memory_bench [COUNT...]   (default 1000 10000 100000)
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cameras/camera_directory.h"

namespace velmora {
namespace {

MacAddress MacOf(std::uint32_t id) {
    return {0x02,
            0xC1,
            static_cast<std::uint8_t>(id >> 24),
            static_cast<std::uint8_t>(id >> 16),
            static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id)};
}

Ipv4Address AddressOf(std::uint32_t id) {
    return {127, static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id)};
}

DirectoryAnswer RecordAnswer(std::uint32_t id) {
    SearchPacket p = SearchPacket::MakeSearchRequest(0);
    p.setOp(PKT_ANSWER);
    p.setMacAddress(MacOf(id));
    p.setAddress(Ipv4Field::kIpAddress, AddressOf(id));
    p.setAddress(Ipv4Field::kNetMask, {255, 255, 0, 0});
    p.setFirmwareVersion("194731893");
    p.setHttpPort(80);
    p.setRunTime(90061 + id);
    return {p, std::chrono::milliseconds(id % 500), 0, AddressOf(id), 1};
}

// Facts of the lengths a signed-in description of a simulated camera has.
OnvifSighting Described(std::uint32_t id) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "02c1%08x", id);
    const std::string tail(hex);
    const Ipv4Address address = AddressOf(id);
    const std::string host = "127." + std::to_string(address[1]) + '.' +
                             std::to_string(address[2]) + '.' + std::to_string(address[3]);
    OnvifSighting sighting;
    OnvifFacts& facts = sighting.facts;
    facts.endpoint = "urn:uuid:6d2c3a8e-5b1f-4c2a-9e07-" + tail;
    facts.deviceService = "http://" + host + ":80/onvif/device_service";
    facts.xaddrs = {facts.deviceService};
    facts.scopeName = "VS-2100";
    facts.scopeHardware = "VS-2100";
    facts.scopeLocation = "site";
    facts.metadataVersion = 1;
    facts.httpPort = 80;
    facts.access = OnvifAccess::kSigned;
    facts.clockOffsetS = 0;
    facts.hostname = "vscam-" + tail;
    facts.maker = "Velmora Sim";
    facts.model = "VS-2100";
    facts.firmware = "194731893";
    facts.serial = "VS" + tail;
    facts.hardwareId = "VS-2100-HW";
    facts.mac = MacOf(id);
    facts.address = address;
    facts.prefixLength = 16;
    facts.dhcp = true;
    facts.gateway = Ipv4Address{127, 0, 0, 1};
    facts.dns1 = Ipv4Address{127, 0, 0, 53};
    facts.ntp = {"127.0.0.123"};
    sighting.source = address;
    sighting.at = std::chrono::milliseconds(id % 500);
    sighting.round = 1;
    return sighting;
}

// Blocks in use on the heap and those mapped on their own (large ones).
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Bytes kept per camera for `count` cameras made by `take`; the inputs are
// made first, so that only the directory's own allocations count.
template <typename Input, typename Take>
double BytesPerCamera(std::size_t count, Input (*make)(std::uint32_t), Take take) {
    std::vector<Input> inputs;
    inputs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        inputs.push_back(make(static_cast<std::uint32_t>(i)));
    }
    const std::size_t before = HeapInUse();
    auto directory = std::make_unique<CameraDirectory>();
    for (const Input& input : inputs) {
        take(*directory, input);
    }
    const std::size_t after = HeapInUse();
    if (directory->cameras().size() != count) {
        std::fprintf(stderr, "directory_memory_bench: %zu of %zu cameras listed\n",
                     directory->cameras().size(), count);
        std::exit(1);
    }
    return static_cast<double>(after - before) / static_cast<double>(count);
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(std::strtoul(argv[i], nullptr, 10));
    }
    if (counts.empty()) {
        counts = {1000, 10000, 100000};
    }
    std::printf("%-8s %14s %14s %7s\n", "cameras", "velmora B/cam", "onvif B/cam", "ratio");
    for (const std::size_t count : counts) {
        const double velmora = BytesPerCamera(
            count, &RecordAnswer, [](CameraDirectory& d, const DirectoryAnswer& a) { d.Take(a); });
        const double onvif = BytesPerCamera(
            count, &Described, [](CameraDirectory& d, const OnvifSighting& s) { d.TakeOnvif(s); });
        std::printf("%-8zu %14.0f %14.0f %7.2f\n", count, velmora, onvif, onvif / velmora);
    }
    return 0;
}
