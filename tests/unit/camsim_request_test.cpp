/*
 * Checks what a configuration request does to one SimCamera, when a camera refuses it, and what
 * the log then says. A request packet starts as a copy of the camera's record, gets an op and new
 * values, and goes through ApplyRequest together with the startup record, the current time and the
 * length of the reboot silence. The record holds what the camera reports about itself, while
 * SimCamera::address is where it answers from; the two may drift apart after an IP change.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "camsim/request_application.h"

namespace velmora::camsim {
namespace {

// Builds the camera that most tests here start from. Its addresses differ from one another, so a
// value written to the wrong field is noticed.
SimCamera Camera() {
    SimCamera camera;
    camera.address = {127, 0, 10, 7};
    SearchPacket& r = camera.record;
    r = SearchPacket::MakeSearchRequest(0);
    r.setOp(PKT_ANSWER);
    r.setMacAddress({0x02, 0, 0, 0, 0, 7});
    r.setAddress(Ipv4Field::kIpAddress, {127, 0, 10, 7});
    r.setAddress(Ipv4Field::kGateway, {127, 0, 10, 1});
    r.setAddress(Ipv4Field::kNetMask, {255, 255, 255, 0});
    r.setAddress(Ipv4Field::kDns1, {127, 0, 0, 53});
    r.setAddress(Ipv4Field::kDns2, {127, 0, 0, 54});
    // The extra 0x100 is a bit outside the two named modes. It is set so that the tests can see
    // whether a mode change leaves it alone.
    r.setModeFlags(MODE_DHCP | MODE_AUTO_IP | 0x100);
    r.setRunTime(5000);
    return camera;
}

TEST(CamsimRequest, EachRequestChangesWhatItNames) {
    const SimCamera original = Camera();
    const SearchPacket startup = original.record;
    const SimClock::time_point now = SimClock::now();

    // A row fills in the request and, separately, describes the camera expected afterwards. Since
    // the expectation starts from the original camera, a side effect that the row does not mention
    // makes the comparison fail.
    struct Case {
        std::uint8_t op;
        std::function<void(SearchPacket&)> request;  // beyond the op byte
        std::function<void(SimCamera&)> expected;    // from the original camera
    };
    const Case cases[] = {
        {PKT_IP_CHANGE,
         [](SearchPacket& q) {
             q.setAddress(Ipv4Field::kNewIpAddress, {10, 0, 0, 254});
             q.setAddress(Ipv4Field::kGateway, {10, 0, 0, 1});
             q.setAddress(Ipv4Field::kNetMask, {255, 0, 0, 0});
             q.setAddress(Ipv4Field::kDns1, {10, 0, 0, 53});
             q.setAddress(Ipv4Field::kDns2, {10, 0, 0, 54});
         },
         [](SimCamera& c) {
             c.record.setAddress(Ipv4Field::kIpAddress, {10, 0, 0, 254});
             c.record.setAddress(Ipv4Field::kGateway, {10, 0, 0, 1});
             c.record.setAddress(Ipv4Field::kNetMask, {255, 0, 0, 0});
             c.record.setAddress(Ipv4Field::kDns1, {10, 0, 0, 53});
             c.record.setAddress(Ipv4Field::kDns2, {10, 0, 0, 54});
         }},
        // DHCP off keeps Auto IP and the uninterpreted bit; the request's other
        // bits are not taken over.
        {PKT_DHCP, [](SearchPacket& q) { q.setModeFlags(MODE_AUTO_IP); },
         [](SimCamera& c) { c.record.setModeFlags(MODE_AUTO_IP | 0x100); }},
        {PKT_AUTO_IP, [](SearchPacket& q) { q.setModeFlags(MODE_DHCP); },
         [](SimCamera& c) { c.record.setModeFlags(MODE_DHCP | 0x100); }},
        {PKT_MAC_CHANGE,
         [](SearchPacket& q) {
             q.setNewMacAddress({0xA4, 0x6C, 0x13, 0xDF, 0xFF, 0xFF});
         },
         [](SimCamera& c) {
             c.record.setMacAddress({0xA4, 0x6C, 0x13, 0xDF, 0xFF, 0xFF});
         }},
        {PKT_REBOOT, [](SearchPacket&) {},
         [&](SimCamera& c) {
             c.record.setRunTime(0);
             c.quietUntil = now + std::chrono::milliseconds(1500);
             // Booting counts from the end of the silence, not from the request, so the run time
             // is still 0 when the camera answers again.
             c.bootedAt = c.quietUntil;
         }},
    };
    for (const Case& c : cases) {
        SimCamera camera = original;
        // The fields that a row does not set still hold the camera's own values, as in a request
        // built from a search answer.
        SearchPacket request = original.record;
        request.setOp(c.op);
        c.request(request);
        const auto kind = ConfigRequestOf(c.op);
        ASSERT_TRUE(kind) << int(c.op);
        ApplyRequest(*kind, request, {startup, now, std::chrono::milliseconds(1500)}, camera);
        SimCamera expected = original;
        c.expected(expected);
        EXPECT_EQ(camera.record, expected.record) << ConfigRequestName(*kind);
        EXPECT_EQ(camera.quietUntil, expected.quietUntil) << ConfigRequestName(*kind);
        EXPECT_EQ(camera.bootedAt, expected.bootedAt) << ConfigRequestName(*kind);
        EXPECT_EQ(camera.address, original.address) << "never leaves its loopback address";
    }
    // A search and an update notice are no configuration requests, so their op bytes map to
    // nothing.
    EXPECT_FALSE(ConfigRequestOf(PKT_SEARCH));
    EXPECT_FALSE(ConfigRequestOf(PKT_UPDATE_NOTICE));
}

TEST(CamsimRequest, FactorySetBringsBackTheStartupSettingsAndRestarts) {
    SimCamera camera = Camera();
    // Copied before the first change, because the factory set is later compared with these
    // settings.
    const SearchPacket startup = camera.record;
    const SimClock::time_point now = SimClock::now();
    const ApplyContext context{startup, now, std::chrono::milliseconds(2500)};
    SearchPacket request = camera.record;
    request.WriteRequestOp(PKT_IP_CHANGE);
    request.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 99, 1});
    request.setAddress(Ipv4Field::kGateway, {127, 0, 99, 254});
    request.setAddress(Ipv4Field::kNetMask, {255, 255, 0, 0});
    request.setAddress(Ipv4Field::kDns1, {127, 0, 99, 53});
    request.setAddress(Ipv4Field::kDns2, {127, 0, 99, 54});
    ApplyRequest(ConfigRequest::kIpChange, request, context, camera);
    // The same packet is used again and still carries the addresses of the IP change. The op
    // decides which of its fields count.
    request.WriteRequestOp(PKT_DHCP);
    // Zero flags switch DHCP off. The camera is left with MODE_AUTO_IP | 0x100, which differs from
    // the startup flags and gives the factory set something to restore.
    request.setModeFlags(0);
    ApplyRequest(ConfigRequest::kDhcp, request, context, camera);
    request.WriteRequestOp(PKT_MAC_CHANGE);
    request.setNewMacAddress({0x02, 0, 0, 0, 0, 0x77});
    ApplyRequest(ConfigRequest::kMacChange, request, context, camera);
    camera.record.setFirmwareVersion("8.0.1");  // as after an upload
    // Without a real difference from the startup record, the comparison after the factory set
    // would prove nothing.
    ASSERT_NE(camera.record.ipAddress(), startup.ipAddress());

    // The camera's own changed record serves as the request, so the startup addresses expected
    // below cannot have come from the packet.
    ApplyRequest(ConfigRequest::kFactorySet, camera.record, context, camera);
    SearchPacket expected = startup;
    expected.setMacAddress({0x02, 0, 0, 0, 0, 0x77});
    expected.setFirmwareVersion("8.0.1");
    expected.setRunTime(0);
    EXPECT_EQ(camera.record, expected) << "MAC and version stay, the rest is as it started";
    EXPECT_EQ(camera.quietUntil, now + std::chrono::milliseconds(2500));
    EXPECT_EQ(camera.bootedAt, camera.quietUntil);
}

TEST(CamsimRequest, EachIgnoringCameraRefusesItsOwnRequestOnly) {
    // The pointer to member selects which flag a row raises. ignoresRequests refuses both kinds
    // tried with it, whereas the two narrower flags must let the other kinds through.
    const struct {
        bool SimCamera::*ignores;
        ConfigRequest kind;
        const char* refused;  // "" when it acts
    } cases[] = {
        {&SimCamera::ignoresRequests, ConfigRequest::kIpChange, "ignores_requests"},
        {&SimCamera::ignoresRequests, ConfigRequest::kFactorySet, "ignores_requests"},
        {&SimCamera::ignoresFactorySet, ConfigRequest::kFactorySet, "ignores_factory_set"},
        {&SimCamera::ignoresFactorySet, ConfigRequest::kReboot, ""},
        {&SimCamera::ignoresReboot, ConfigRequest::kReboot, "ignores_reboot"},
        {&SimCamera::ignoresReboot, ConfigRequest::kFactorySet, ""},
        {&SimCamera::ignoresReboot, ConfigRequest::kDhcp, ""},
    };
    for (const auto& c : cases) {
        SimCamera camera = Camera();
        camera.*c.ignores = true;
        EXPECT_EQ(RefusalOf(c.kind, camera), c.refused) << ConfigRequestName(c.kind);
    }
    EXPECT_EQ(RefusalOf(ConfigRequest::kReboot, Camera()), "");
}

TEST(CamsimRequest, LogLineTellsWhereTheCameraStillAnswersFrom) {
    SimCamera camera = Camera();
    camera.record.setAddress(Ipv4Field::kIpAddress, {10, 0, 0, 254});
    const SimClock::time_point start = SimClock::now();
    const std::string line =
        FormatApplyLine({ConfigRequest::kIpChange, camera.record.macAddress(), true, {}}, camera,
                        start, start + std::chrono::milliseconds(12));
    const auto json = nlohmann::json::parse(line);
    EXPECT_EQ(json.at("t_ms"), 12) << line;
    EXPECT_EQ(json.at("request"), "ip_change") << line;
    EXPECT_EQ(json.at("ip"), "10.0.0.254") << line;
    EXPECT_EQ(json.at("answers_from"), "127.0.10.7") << line;
}

TEST(CamsimRequest, NoticesUninterpretedBytesThatWereNotCarriedBack) {
    SearchPacket::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A varied pattern instead of zeros, so that the bytes to be carried back have values that
        // could be lost. The cast keeps the low eight bits: index 37 gives 259, stored as 3.
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    const SearchPacket stored(bytes);
    SearchPacket request = stored;
    request.WriteRequestOp(PKT_DHCP);
    request.setModeFlags(0);
    request.setAddress(Ipv4Field::kNewIpAddress, {1, 2, 3, 4});
    EXPECT_TRUE(KeepsUninterpretedBytes(request, stored)) << "named fields may change";
    for (const std::size_t offset : {2u, 31u, 52u, 195u}) {
        // Each round starts again from the accepted request, so the flipped byte is the one
        // difference that can turn the result to false.
        SearchPacket::Bytes changed = request.bytes();
        changed[offset] ^= 1;
        EXPECT_FALSE(KeepsUninterpretedBytes(SearchPacket(changed), stored)) << offset;
    }
}

}  // namespace
}  // namespace velmora::camsim
