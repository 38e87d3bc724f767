#include "operations/operation_request.h"

#include <gtest/gtest.h>

#include "commands/command_checks.h"
#include "commands/menu_entries.h"
#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket StoredAnswer(std::uint32_t modeFlags) {
    return test::SampleAnswer({0x02, 0, 0, 0, 0, 9}).tag(99).subOp(0x5A).modeFlags(modeFlags);
}

TEST(OperationRequest, WritesOnlyTheNamedBytesAndBit) {
    struct Case {
        ListOperation kind;
        std::uint32_t flagsBefore;
        bool choice;
        std::uint8_t op;
        std::uint8_t subOp;
        std::uint32_t flagsAfter;
    };
    for (const Case& c : {
             Case{LST_OP_REBOOT, 3, false, PKT_REBOOT, 0x5A, 3},
             Case{LST_OP_FACTORY_SET, 3, false, PKT_FACTORY_SET, 0x5A, 3},
             Case{LST_OP_UPDATE, 3, false, PKT_UPDATE_NOTICE, 0x5A, 3},
             Case{LST_OP_MAC_CHANGE, 3, false, PKT_MAC_CHANGE, 1, 3},
             // DHCP off on a camera with both on keeps Auto IP.
             Case{LST_OP_DHCP, 3, false, PKT_DHCP, 1, 1},
             Case{LST_OP_DHCP, 0x100, true, PKT_DHCP, 1, 0x102},
             // Auto IP on with DHCP on keeps both.
             Case{LST_OP_AUTO_IP, 2, true, PKT_AUTO_IP, 1, 3},
             Case{LST_OP_AUTO_IP, 0x103, false, PKT_AUTO_IP, 1, 0x102},
         }) {
        SearchPacket record = StoredAnswer(c.flagsBefore);
        const SearchPacket before = record;
        WriteOperationRequest(c.kind, record, c.choice);
        SearchPacket expected = before;
        expected.setOp(c.op);
        expected.setSubOp(c.subOp);
        expected.setModeFlags(c.flagsAfter);
        EXPECT_EQ(record, expected) << "kind " << c.kind;
    }
}

TEST(OperationRequest, WebAddressText) {
    SearchPacket record = StoredAnswer(0);
    record.setAddress(Ipv4Field::kIpAddress, {192, 168, 0, 150});
    record.setHttpPort(80);
    EXPECT_EQ(WebAddressText(record), "http://192.168.0.150:80");
    record.setHttpPort(0xFFFFFFFF);  // printed as the signed number it is
    EXPECT_EQ(WebAddressText(record), "http://192.168.0.150:-1");
}

CameraList ListOf(const std::vector<std::pair<Ipv4Address, std::uint8_t>>& cameras) {
    CameraList list;
    for (const auto& [ip, macByte] : cameras) {
        SearchPacket answer = StoredAnswer(0);
        answer.setFirmwareVersion("100");
        answer.setAddress(Ipv4Field::kIpAddress, ip);
        answer.setMacAddress({0x02, 0, 0, 0, 0, macByte});
        list.AcceptAnswer(answer);
    }
    list.CommitStaged();
    return list;
}

TEST(CommandChecks, RepeatedAddressTextsOverTheWholeTable) {
    EXPECT_FALSE(HasRepeatedAddressTexts(ListOf({})));
    EXPECT_FALSE(HasRepeatedAddressTexts(ListOf({{{10, 0, 0, 1}, 1}, {{10, 0, 0, 2}, 2}})));
    EXPECT_TRUE(HasRepeatedAddressTexts(
        ListOf({{{10, 0, 0, 1}, 1}, {{10, 0, 0, 2}, 2}, {{10, 0, 0, 1}, 3}})));
}

TEST(CommandChecks, DhcpModeOfAnyGivenRow) {
    CameraList list = ListOf({{{10, 0, 0, 1}, 1}, {{10, 0, 0, 2}, 2}, {{10, 0, 0, 3}, 3}});
    list.record(2).setModeFlags(MODE_DHCP);
    EXPECT_TRUE(AnyInDhcpMode(list, {0, 1, 2}));
    EXPECT_FALSE(AnyInDhcpMode(list, {0, 1}));
    list.record(1).setModeFlags(MODE_AUTO_IP | 0x100);
    EXPECT_FALSE(AnyInDhcpMode(list, {1}));
}

TEST(MenuEntries, ByStateSelectionAndMode) {
    const std::vector<MenuEntry> normal = {{Command::kIpChange, "IP Change"},
                                           {Command::kUpdate, "Update"},
                                           {Command::kDelete, "Delete"},
                                           {Command::kDhcp, "DHCP"},
                                           {Command::kReboot, "Reboot"}};
    std::vector<MenuEntry> admin = normal;
    admin.push_back({Command::kAutoIp, "Auto IP"});
    const std::vector<MenuEntry> clear = {{Command::kClear, "Clear"}};
    struct Case {
        MenuState state;
        std::vector<MenuEntry> expected;
    };
    for (const Case& c : {
             Case{{false, false, false, 2, 5}, normal},
             Case{{false, false, true, 1, 5}, admin},
             Case{{false, false, true, 0, 5}, clear},
             Case{{false, false, false, 0, 0}, {}},
             Case{{true, false, false, 2, 5}, {}},
             Case{{true, false, false, 0, 5}, {}},
             Case{{false, true, false, 2, 5}, {}},
             Case{{false, true, false, 0, 5}, {}},
         }) {
        EXPECT_EQ(ContextMenuEntries(c.state), c.expected)
            << c.state.searching << c.state.updating << c.state.adminMode << ' '
            << c.state.selectedRows << '/' << c.state.rowCount;
    }
}

}  // namespace
}  // namespace velmora
