#include "plan/plan_check.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "plan/plan_export.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket Camera(std::uint8_t last, Ipv4Address ip, std::uint32_t flags = 0) {
    return test::SampleAnswer({0xAA, 0xBB, 0xCC, 0, 0, last})
        .ip(ip)
        .netMask({255, 255, 255, 0})
        .gateway({ip[0], ip[1], ip[2], 1})
        .modeFlags(flags);
}

PlanCheck Check(const std::string& csv, const std::vector<SearchPacket>& listed,
                const std::vector<Ipv4Subnet>& local = {}) {
    const PlanReadResult read = ReadPlan(csv);
    EXPECT_FALSE(read.failure);
    return CheckPlan(read.plan, listed, local);
}

// Two listed cameras: 01 at 10.0.0.11 and 02 at 10.0.0.12 (DHCP on); 09 is
// listed but never planned by the cases below unless named.
std::vector<SearchPacket> Listed() {
    return {Camera(1, {10, 0, 0, 11}), Camera(2, {10, 0, 0, 12}, MODE_DHCP)};
}

constexpr const char* kHeader = "mac,label,ip,netmask,gateway,dhcp\n";

struct IssueCase {
    const char* name;
    std::string rows;  // after the header on line 1
    std::vector<PlanIssue> errors;
};

class PlanErrorCases : public testing::TestWithParam<IssueCase> {};

TEST_P(PlanErrorCases, ReportsTheErrorOnItsLine) {
    const IssueCase& c = GetParam();
    const PlanCheck check = Check(kHeader + c.rows, Listed());
    EXPECT_EQ(check.errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, PlanErrorCases,
    testing::Values(
        IssueCase{
            "clean", "AA:BB:CC:00:00:01,,10.0.0.21,,,\naa-bb-cc-00-00-02,,10.0.0.22,,,off\n", {}},
        IssueCase{"mac_twice",
                  "AA:BB:CC:00:00:01,,,,,\nAA:BB:CC:00:00:02,,,,,\naa:bb:cc:00:00:01,,,,,\n",
                  {{4, "MAC AA:BB:CC:00:00:01 appears twice (also on line 2)"}}},
        IssueCase{"bad_mac",
                  "AA:BB:CC:00:00,,,,,\n,x,,,,\n",
                  {{2, "MAC \"AA:BB:CC:00:00\" is not a MAC address"}, {3, "no MAC address"}}},
        IssueCase{"not_dotted",
                  "AA:BB:CC:00:00:01,,10.0.0,,10.0.0.256,\n",
                  {{2, "ip \"10.0.0\" is not a dotted IPv4 address"},
                   {2, "gateway \"10.0.0.256\" is not a dotted IPv4 address"}}},
        IssueCase{"mask_not_contiguous",
                  "AA:BB:CC:00:00:01,,,255.0.255.0,,\n",
                  {{2, "net mask 255.0.255.0 is not contiguous"}}},
        IssueCase{"network_address",
                  "AA:BB:CC:00:00:01,,10.0.0.0,,10.0.0.1,\n",
                  {{2, "10.0.0.0 is the network address of 10.0.0.0/24"}}},
        IssueCase{"host_of_a_small_subnet",
                  "AA:BB:CC:00:00:01,,10.0.0.11,255.255.255.248,10.0.0.9,\n",
                  {}},
        IssueCase{"broadcast_by_new_mask",
                  "AA:BB:CC:00:00:01,,10.0.0.15,255.255.255.248,10.0.0.9,\n",
                  {{2, "10.0.0.15 is the broadcast address of 10.0.0.8/29"}}},
        IssueCase{"gateway_outside",
                  "AA:BB:CC:00:00:01,,10.0.1.5,,,\n",
                  {{2, "gateway 10.0.0.1 is outside the camera's planned subnet 10.0.1.0/24"}}},
        IssueCase{"two_cameras_one_address",
                  "AA:BB:CC:00:00:01,,10.0.0.30,,,\nAA:BB:CC:00:00:02,,10.0.0.30,,,off\n",
                  {{3,
                    "10.0.0.30 is planned for both AA:BB:CC:00:00:01 (line 2) and "
                    "AA:BB:CC:00:00:02"}}},
        IssueCase{"kept_address_taken_by_another",
                  "AA:BB:CC:00:00:01,,,,,\nAA:BB:CC:00:00:03,,10.0.0.11,,,\n",
                  {{3,
                    "10.0.0.11 is planned for both AA:BB:CC:00:00:01 (line 2) and "
                    "AA:BB:CC:00:00:03"}}},
        IssueCase{
            "address_of_unplanned_camera",
            "AA:BB:CC:00:00:01,,10.0.0.12,,,\n",
            {{2, "10.0.0.12 is already used by AA:BB:CC:00:00:02, which is not in the plan"}}},
        IssueCase{"static_with_dhcp_on",
                  "AA:BB:CC:00:00:01,,,,10.0.0.254,on\n",
                  {{2, "static settings given together with dhcp on"}}},
        IssueCase{"mode_neither_on_nor_off",
                  "AA:BB:CC:00:00:01,,,,,yes\n",
                  {{2, "dhcp \"yes\" is neither on nor off"}}},
        IssueCase{"multicast_address",
                  "AA:BB:CC:00:00:01,,239.255.255.250,,,\n",
                  {{2, "239.255.255.250 is a multicast address"}}},
        IssueCase{"loopback_for_a_camera_on_the_lan",
                  "AA:BB:CC:00:00:01,,127.0.0.5,255.0.0.0,0.0.0.0,\n",
                  {{2, "127.0.0.5 is a loopback address, only for a camera already on loopback"}}},
        IssueCase{"broadcast_of_its_planned_subnet",
                  "AA:BB:CC:00:00:01,,10.0.1.255,255.255.255.0,10.0.1.1,\n",
                  {{2, "10.0.1.255 is the broadcast address of 10.0.1.0/24"}}},
        IssueCase{"network_address_of_the_subnet_it_keeps",
                  "AA:BB:CC:00:00:01,,10.0.0.0,,,\n",
                  {{2, "10.0.0.0 is the network address of 10.0.0.0/24"}}},
        IssueCase{"limited_broadcast",
                  "AA:BB:CC:00:00:01,,255.255.255.255,,,\n",
                  {{2, "255.255.255.255 is the broadcast address of every network"}}},
        // Each field's error alone: no check runs on a field in error, nor on
        // the camera's old value in its place.
        IssueCase{"unreadable_ip_makes_no_subnet_of_the_old_one",
                  "AA:BB:CC:00:00:01,,10.0.1,,10.0.1.1,\n",
                  {{2, "ip \"10.0.1\" is not a dotted IPv4 address"}}},
        IssueCase{"unusable_ip_makes_no_subnet",
                  "AA:BB:CC:00:00:01,,224.0.0.9,,10.0.0.1,\n",
                  {{2, "224.0.0.9 is a multicast address"}}},
        IssueCase{"bad_mask_makes_no_subnet_of_the_old_one",
                  "AA:BB:CC:00:00:01,,10.0.1.5,255.0.255.0,10.0.2.1,\n",
                  {{2, "net mask 255.0.255.0 is not contiguous"}}},
        IssueCase{"unreadable_gateway_is_not_replaced_by_the_old_one",
                  "AA:BB:CC:00:00:01,,10.0.1.5,,10.0.1.256,\n",
                  {{2, "gateway \"10.0.1.256\" is not a dotted IPv4 address"}}},
        IssueCase{"unreadable_ip_keeps_no_address_to_clash",
                  "AA:BB:CC:00:00:01,,x,,,\nAA:BB:CC:00:00:03,,10.0.0.11,,,\n",
                  {{2, "ip \"x\" is not a dotted IPv4 address"}}}),
    [](const testing::TestParamInfo<IssueCase>& param) { return std::string(param.param.name); });

TEST(PlanCheck, StaticFieldsUnderDhcpThatStaysOnAreAnError) {
    const std::string given = "static settings given together with dhcp on";
    const std::string keptOn = given + " (the camera has it on and the plan leaves dhcp empty)";
    struct Case {
        const char* name;
        std::string csv;  // 02 has DHCP on, 01 off, 07 is not listed
        std::vector<PlanIssue> errors;
    };
    for (const Case& c : {
             Case{"no dhcp column", "mac,ip\nAA:BB:CC:00:00:02,10.0.0.40\n", {{2, keptOn}}},
             Case{"dhcp left empty",
                  "mac,gateway,dhcp\nAA:BB:CC:00:00:02,10.0.0.254,\n",
                  {{2, keptOn}}},
             Case{"dns alone", "mac,dns1\nAA:BB:CC:00:00:02,8.8.8.8\n", {{2, keptOn}}},
             Case{"the address it has", "mac,ip\nAA:BB:CC:00:00:02,10.0.0.12\n", {{2, keptOn}}},
             Case{"dhcp on given", "mac,ip,dhcp\nAA:BB:CC:00:00:02,10.0.0.40,on\n", {{2, given}}},
             Case{"dhcp off given", "mac,ip,dhcp\nAA:BB:CC:00:00:02,10.0.0.40,off\n", {}},
             Case{"camera without dhcp", "mac,ip\nAA:BB:CC:00:00:01,10.0.0.40\n", {}},
             Case{"only modes", "mac,auto_ip\nAA:BB:CC:00:00:02,on\n", {}},
             // Not listed: whether it has DHCP on cannot be told.
             Case{"camera not listed", "mac,ip\nAA:BB:CC:00:00:07,10.0.0.40\n", {}},
             // The dhcp text itself is in error; nothing is built on it.
             Case{"dhcp unreadable",
                  "mac,ip,dhcp\nAA:BB:CC:00:00:02,10.0.0.40,yes\n",
                  {{2, "dhcp \"yes\" is neither on nor off"}}},
         }) {
        SCOPED_TRACE(c.name);
        const PlanCheck check = Check(c.csv, Listed());
        EXPECT_EQ(check.errors, c.errors);
    }
}

TEST(PlanCheck, APlanThatNamesNoCameraIsAnError) {
    const PlanCheck check = Check("mac,label,ip\n", Listed());
    EXPECT_EQ(check.errors, (std::vector<PlanIssue>{{0, "the plan names no camera"}}));
    EXPECT_FALSE(check.changesNothing());
}

TEST(PlanCheck, KeepsTheFirstHundredIssuesByLineAndCountsTheRest) {
    // The clashes are found after every row is read, the bad MAC of the last
    // row while reading: the kept errors are still the first by line.
    std::string csv = "mac,ip,colour\n";
    for (int k = 0; k < 300; ++k) {
        char mac[32];
        std::snprintf(mac, sizeof mac, "AA:BB:CC:01:%02X:%02X", k >> 8, k & 0xFF);
        csv += std::string(mac) + ",10.9.9.9,\n";
    }
    csv += "junk,,\n";
    std::vector<SearchPacket> listed;
    for (std::uint8_t k = 0; k < 150; ++k) {
        listed.push_back(Camera(k, {10, 0, 1, k}));
    }
    const PlanCheck check = Check(csv, listed);
    ASSERT_EQ(check.errors.size(), kMaxPlanIssues);
    EXPECT_EQ(check.moreErrors, 201u) << "300 clashes less the first, a bad MAC, a column";
    EXPECT_EQ(check.errorCount(), 301u);
    EXPECT_EQ(check.errors[0], (PlanIssue{1, "unknown column \"colour\" (column 3)"}));
    for (std::size_t k = 1; k < check.errors.size(); ++k) {
        EXPECT_EQ(check.errors[k].line, k + 2) << "in line order, none skipped";
    }
    EXPECT_EQ(check.warnings.size(), kMaxPlanIssues);
    EXPECT_EQ(check.moreWarnings, 50u);
    EXPECT_EQ(MoreIssuesText(check.moreErrors), "and 201 more");
}

TEST(PlanCheck, UnknownColumnIsAnErrorOnTheHeaderLine) {
    const PlanCheck check = Check("mac,room\nAA:BB:CC:00:00:01,x\n", Listed());
    ASSERT_EQ(check.errors.size(), 1u);
    EXPECT_EQ(check.errors[0], (PlanIssue{1, "unknown column \"room\" (column 2)"}));
}

TEST(PlanCheck, EmptyUnnamedColumnsAreIgnoredWithAWarning) {
    // A note beside the table makes a spreadsheet end every row with ",,".
    const PlanCheck check =
        Check("mac,ip,,\nAA:BB:CC:00:00:01,10.0.0.21,,\nAA:BB:CC:00:00:02,,,\n", Listed());
    EXPECT_TRUE(check.errors.empty()) << FormatPlanIssue(check.errors[0]);
    ASSERT_FALSE(check.warnings.empty());
    EXPECT_EQ(check.warnings[0].line, 1u);
    EXPECT_EQ(check.warnings[0].text, "columns 3, 4 have no name and no values: ignored");
    ASSERT_EQ(check.cameras.size(), 2u);
    EXPECT_EQ(check.cameras[0].status, PlanStatus::kChange);
}

TEST(PlanCheck, WarnsOfUnplannedCamerasAndUnreachedSubnets) {
    const std::vector<Ipv4Subnet> local = {{{10, 0, 0, 200}, {255, 255, 255, 0}}};
    const PlanCheck check = Check(
        "mac,ip,gateway\nAA:BB:CC:00:00:01,192.168.5.10,192.168.5.1\n"
        "AA:BB:CC:00:00:07,10.0.0.77,\n",
        Listed(), local);
    EXPECT_TRUE(check.errors.empty()) << FormatPlanIssue(check.errors[0]);
    const std::vector<PlanIssue> expected = {
        {0, "camera AA:BB:CC:00:00:02 (10.0.0.12) is found but not in the plan"},
        {2, "planned subnet 192.168.5.0/24 reaches no local interface of this PC"}};
    EXPECT_EQ(check.warnings, expected);
    const PlanCheck noInterfaces =
        Check("mac,ip,gateway\nAA:BB:CC:00:00:01,192.168.5.10,192.168.5.1\n", Listed());
    EXPECT_EQ(noInterfaces.warnings.size(), 1u) << "no subnets given, no reachability warning";
}

TEST(PlanCheck, StatusAndChangedFieldsAsTheTableShowsThem) {
    const PlanCheck check = Check(
        "mac,label,ip,netmask,dhcp,auto_ip\n"
        "AA:BB:CC:00:00:01,Gate 3 left,10.0.0.11,255.255.255.0,off,\n"
        "AA:BB:CC:00:00:02,,10.0.0.40,,off,on\n"
        "AA:BB:CC:00:00:05,spare,,,,\n",
        Listed());
    ASSERT_TRUE(check.errors.empty()) << FormatPlanIssue(check.errors[0]);
    ASSERT_EQ(check.cameras.size(), 3u);
    EXPECT_EQ(check.cameras[0].status, PlanStatus::kSame);
    EXPECT_EQ(check.cameras[0].label, "Gate 3 left");
    EXPECT_EQ(check.cameras[1].status, PlanStatus::kChange);
    const std::vector<FieldChange> changes = {{PlanField::kIp, "10.0.0.12", "10.0.0.40"},
                                              {PlanField::kDhcp, "ON", "OFF"},
                                              {PlanField::kAutoIp, "OFF", "ON"}};
    EXPECT_EQ(check.cameras[1].changes, changes);
    EXPECT_EQ(check.cameras[2].status, PlanStatus::kMissing);
    EXPECT_EQ(check.cameras[2].line, 4u);
    EXPECT_EQ(PlanStatusText(check.cameras[1].status), "change");
}

TEST(PlanExport, ReadsBackAsAPlanOfNoChange) {
    std::vector<SearchPacket> cameras = Listed();
    cameras[0].setAddress(Ipv4Field::kDns1, {8, 8, 8, 8});
    cameras[1].setModeFlags(MODE_DHCP | MODE_AUTO_IP);
    const std::string csv = WritePlanCsv(cameras);
    EXPECT_TRUE(csv.starts_with("mac,label,ip,netmask,gateway,dns1,dns2,dhcp,auto_ip\r\n"));
    const PlanReadResult read = ReadPlan(csv);
    ASSERT_FALSE(read.failure);
    ASSERT_EQ(read.plan.rows.size(), 2u);
    EXPECT_EQ(read.plan.rows[0].field(PlanField::kDns1), "8.8.8.8");
    EXPECT_EQ(read.plan.rows[1].field(PlanField::kDhcp), "on");
    EXPECT_EQ(read.plan.rows[1].field(PlanField::kLabel), "");
    EXPECT_EQ(read.plan.rows[1].field(PlanField::kIp), "") << "DHCP gives this camera its address";
    const PlanCheck check = CheckPlan(read.plan, cameras, {});
    EXPECT_TRUE(check.errors.empty()) << FormatPlanIssue(check.errors[0]);
    EXPECT_TRUE(check.warnings.empty());
    ASSERT_EQ(check.cameras.size(), 2u);
    for (const PlannedCamera& camera : check.cameras) {
        EXPECT_EQ(camera.status, PlanStatus::kSame);
    }
    EXPECT_EQ(check.cameras[0].target.ip, cameras[0].ipAddress());
    EXPECT_TRUE(check.changesNothing());
}

TEST(PlanExport, AnExportOfCamerasAtAddressesNoOneMayBeGivenStillChecksClean) {
    // What a camera has is never refused: only what a plan changes.
    std::vector<SearchPacket> cameras = {Camera(1, {127, 0, 10, 1}), Camera(2, {0, 0, 0, 5})};
    const std::vector<Ipv4Subnet> local = {{{127, 0, 10, 1}, {255, 255, 255, 0}}};
    const PlanReadResult read = ReadPlan(WritePlanCsv(cameras));
    ASSERT_FALSE(read.failure);
    const PlanCheck check = CheckPlan(read.plan, cameras, local);
    EXPECT_TRUE(check.errors.empty()) << FormatPlanIssue(check.errors[0]);
    EXPECT_TRUE(check.changesNothing());
}

}  // namespace
}  // namespace velmora
