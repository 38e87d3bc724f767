#include "plan/plan_requests.h"

#include <gtest/gtest.h>

#include "operations/ip_assignment.h"
#include "operations/operation_request.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket Camera(std::uint32_t flags) {
    return test::SampleAnswer({0xAA, 0xBB, 0xCC, 0, 0, 1})
        .ip({10, 0, 0, 11})
        .netMask({255, 255, 255, 0})
        .gateway({10, 0, 0, 1})
        .dns1({10, 0, 0, 2})
        .modeFlags(flags)
        .tag(77);
}

struct StepCase {
    const char* name;
    std::uint32_t flags;
    PlanTarget target;
    std::vector<std::uint8_t> ops;
};

class PlanStepCases : public testing::TestWithParam<StepCase> {};

TEST_P(PlanStepCases, SendsWhatTheCameraNeedsInAnOrderThatWorks) {
    const StepCase& c = GetParam();
    const std::vector<SearchPacket> requests = PlanRequests(Camera(c.flags), c.target);
    std::vector<std::uint8_t> ops;
    for (const SearchPacket& r : requests) {
        ops.push_back(r.op());
        EXPECT_EQ(r.macAddress(), Camera(0).macAddress());
    }
    EXPECT_EQ(ops, c.ops);
}

PlanTarget Static(Ipv4Address ip, std::optional<bool> dhcp = std::nullopt) {
    PlanTarget t;
    t.ip = ip;
    t.dhcp = dhcp;
    return t;
}

PlanTarget Modes(std::optional<bool> dhcp, std::optional<bool> autoIp) {
    PlanTarget t;
    t.dhcp = dhcp;
    t.autoIp = autoIp;
    return t;
}

PlanTarget EveryStep() {
    PlanTarget target = Static({10, 0, 0, 40}, false);
    target.autoIp = true;
    return target;
}

INSTANTIATE_TEST_SUITE_P(
    Order, PlanStepCases,
    testing::Values(
        StepCase{"nothing_to_do", MODE_DHCP, Modes(true, false), {}},
        StepCase{"same_address_sends_nothing", 0, Static({10, 0, 0, 11}), {}},
        StepCase{"dhcp_off_before_static",
                 MODE_DHCP,
                 Static({10, 0, 0, 40}, false),
                 {PKT_DHCP, PKT_IP_CHANGE}},
        StepCase{"static_only", 0, Static({10, 0, 0, 40}), {PKT_IP_CHANGE}},
        StepCase{"dhcp_on_last", MODE_AUTO_IP, Modes(true, false), {PKT_AUTO_IP, PKT_DHCP}},
        StepCase{"every_step", MODE_DHCP, EveryStep(), {PKT_DHCP, PKT_IP_CHANGE, PKT_AUTO_IP}}),
    [](const testing::TestParamInfo<StepCase>& param) { return std::string(param.param.name); });

TEST(PlanRequests, BytesAreTheWindowsRequestsFromTheStateEachLeaves) {
    const SearchPacket now = Camera(MODE_DHCP | MODE_AUTO_IP);
    PlanTarget target = Static({10, 0, 0, 40}, false);
    target.dns2 = Ipv4Address{1, 1, 1, 1};
    const std::vector<SearchPacket> requests = PlanRequests(now, target);
    ASSERT_EQ(requests.size(), 2u);

    SearchPacket dhcpOff = now;
    WriteOperationRequest(LST_OP_DHCP, dhcpOff, false);
    EXPECT_EQ(requests[0], dhcpOff);

    SearchPacket edited = now;
    edited.setModeFlag(MODE_DHCP, false);
    IpSetupTexts texts = IpSetupTextsOf(edited);
    texts.ipAddress = "10.0.0.40";
    texts.dns2 = "1.1.1.1";
    ApplyIpSetup(edited, texts);
    EXPECT_EQ(requests[1], MakeSingleIpChange(edited));
    EXPECT_EQ(requests[1].newIpAddress(), (Ipv4Address{10, 0, 0, 40}));
    EXPECT_EQ(requests[1].ipAddress(), now.ipAddress()) << "the request still names the camera";
    EXPECT_EQ(requests[1].dns1(), now.dns1()) << "an empty field keeps the camera's value";
    EXPECT_TRUE(requests[1].hasModeFlag(MODE_AUTO_IP));
    EXPECT_FALSE(requests[1].hasModeFlag(MODE_DHCP));
}

}  // namespace
}  // namespace velmora
