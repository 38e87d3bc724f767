#include "operations/ip_assignment.h"

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

TEST(IpAssignment, AddressesPerTickInListOrder) {
    struct Case {
        Ipv4Address first;
        std::size_t count;
        bool continuous;
        std::vector<Ipv4Address> expected;
    };
    for (const Case& c : {
             Case{{192, 168, 0, 10},
                  3,
                  true,
                  {{192, 168, 0, 10}, {192, 168, 0, 11}, {192, 168, 0, 12}}},
             // The last octet wraps without carrying into the third and skips nothing.
             Case{{10, 0, 0, 254},
                  4,
                  true,
                  {{10, 0, 0, 254}, {10, 0, 0, 255}, {10, 0, 0, 0}, {10, 0, 0, 1}}},
             Case{{10, 0, 7, 255}, 2, true, {{10, 0, 7, 255}, {10, 0, 7, 0}}},
             Case{{192, 168, 0, 150},
                  3,
                  false,
                  {{192, 168, 0, 150}, {192, 168, 0, 150}, {192, 168, 0, 150}}},
             Case{{1, 2, 3, 4}, 0, true, {}},
         }) {
        EXPECT_EQ(AssignAddresses(c.first, c.count, c.continuous), c.expected)
            << int(c.first[3]) << " x" << c.count << (c.continuous ? " continuous" : " static");
    }
    // A long run goes round the octet: position 256 is the first address again.
    EXPECT_EQ(AssignedAddress({10, 0, 0, 5}, 256, true), (Ipv4Address{10, 0, 0, 5}));
    EXPECT_EQ(AssignedAddress({10, 0, 0, 5}, 300, true), (Ipv4Address{10, 0, 0, 49}));
}

SearchPacket CameraRecord() {
    return test::SampleAnswer({0x02, 1, 2, 3, 4, 5})
        .tag(0x01020304)
        .subOp(7)
        .ip({192, 168, 0, 20})
        .gateway({192, 168, 0, 1})
        .netMask({255, 255, 255, 0})
        .dns1({8, 8, 8, 8})
        .dns2({8, 8, 4, 4})
        .modeFlags(0x101);
}

TEST(IpAssignment, DialogFieldsRoundTripIntoTheRecord) {
    SearchPacket record = CameraRecord();
    const IpSetupTexts shown = IpSetupTextsOf(record);
    EXPECT_EQ(shown.ipAddress, "192.168.0.20");
    EXPECT_EQ(shown.gateway, "192.168.0.1");
    EXPECT_EQ(shown.netMask, "255.255.255.0");
    EXPECT_EQ(shown.dns1, "8.8.8.8");
    EXPECT_EQ(shown.dns2, "8.8.4.4");

    const SearchPacket before = record;
    ApplyIpSetup(record, {"10.0.0.7", "10.0.0.1", "255.0.0.0", "1.1.1.1", ""});
    EXPECT_EQ(record.newIpAddress(), (Ipv4Address{10, 0, 0, 7}));
    EXPECT_EQ(record.ipAddress(), before.ipAddress());  // still names the camera
    EXPECT_EQ(record.gateway(), (Ipv4Address{10, 0, 0, 1}));
    EXPECT_EQ(record.netMask(), (Ipv4Address{255, 0, 0, 0}));
    EXPECT_EQ(record.dns1(), (Ipv4Address{1, 1, 1, 1}));
    EXPECT_EQ(record.dns2(), (Ipv4Address{0, 0, 0, 0}));
    EXPECT_EQ(record.op(), PKT_ANSWER);  // "Apply" does not make a request yet
}

TEST(IpAssignment, SingleRequestIsTheEditedRecordWithItsOpBytes) {
    SearchPacket edited = CameraRecord();
    ApplyIpSetup(edited, {"10.0.0.7", "10.0.0.1", "255.0.0.0", "1.1.1.1", "1.0.0.1"});
    const SearchPacket request = MakeSingleIpChange(edited);
    SearchPacket expected = edited;
    expected.setOp(PKT_IP_CHANGE);
    expected.setSubOp(1);
    EXPECT_EQ(request, expected);
    EXPECT_EQ(edited.op(), PKT_ANSWER);  // the pending record itself is left alone
}

TEST(IpAssignment, SeveralCamerasChangeOnlyAddressAndGateway) {
    SearchPacket row = CameraRecord();
    const SearchPacket before = row;
    WriteIpChange(row, {10, 0, 0, 255}, {10, 0, 0, 1});
    SearchPacket expected = before;
    expected.setOp(PKT_IP_CHANGE);
    expected.setSubOp(1);
    expected.setAddress(Ipv4Field::kNewIpAddress, {10, 0, 0, 255});
    expected.setAddress(Ipv4Field::kGateway, {10, 0, 0, 1});
    EXPECT_EQ(row, expected);
}

}  // namespace
}  // namespace velmora
