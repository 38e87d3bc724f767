/*
 * Pins the byte layout of the search protocol's packet: setters are checked against raw offsets,
 * and raw bytes against the getters. Incoming datagrams are tested for their accepted lengths and
 * for the padding of the short form. The request and acknowledgement tests start from a patterned
 * answer and compare it byte by byte with the changed copy, so a write outside the intended field
 * shows up.
 */
#include "protocol/search_packet.h"

#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// An answer whose every byte is distinct enough to see what a change touched.
SearchPacket PatternedAnswer() {
    // The bytes count up from 7 and the packet is shorter than 256, so no value repeats through
    // wrap-around. Byte 1 becomes 8, which keeps an untouched sub-op distinguishable from the 1
    // that some requests write.
    SearchPacket::Bytes bytes;
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    bytes[0] = PKT_ANSWER;
    return SearchPacket(bytes);
}

TEST(SearchPacket, SearchRequestLayout) {
    const SearchPacket request = SearchPacket::MakeSearchRequest(0x01020304);
    const std::vector<std::uint8_t> head(request.bytes().begin(), request.bytes().begin() + 12);
    // The op comes first, the request's number sits big-endian in bytes 4 to 7, and the magic
    // fills bytes 8 to 11.
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0x0E, 0, 0, 0, 1, 2, 3, 4, 0x73, 0x74, 0x72, 0x78}));
    for (std::size_t i = 12; i < kPacketSize; ++i) {
        EXPECT_EQ(request.bytes()[i], 0) << "byte " << i;
    }
    EXPECT_TRUE(request.hasMagic());
}

TEST(SearchPacket, DatagramLengths) {
    struct Case {
        std::size_t length;
        bool accepted;
    };
    // Only the two exact lengths pass. A datagram of 234 bytes is refused rather than padded,
    // although it is longer than the accepted 231.
    for (const Case c : {Case{235, true}, Case{231, true}, Case{234, false}, Case{236, false},
                         Case{0, false}, Case{100, false}}) {
        std::vector<std::uint8_t> datagram(c.length, 0xAB);
        EXPECT_EQ(SearchPacket::FromDatagram(datagram).has_value(), c.accepted) << c.length;
    }
}

TEST(SearchPacket, ShortAnswerIsPaddedWithZeroRunTime) {
    // Filled with 0xFF so that a zero run time can come only from the padding; byte 230 is the
    // last one received.
    std::vector<std::uint8_t> datagram(kShortPacketSize, 0xFF);
    const auto packet = SearchPacket::FromDatagram(datagram);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->runTime(), 0u);
    EXPECT_EQ(packet->bytes()[230], 0xFF);
    for (std::size_t i = 231; i < kPacketSize; ++i) {
        EXPECT_EQ(packet->bytes()[i], 0);
    }
}

TEST(SearchPacket, AddressesAreInWireOrder) {
    SearchPacket packet;
    packet.setAddress(Ipv4Field::kIpAddress, {192, 168, 1, 10});
    EXPECT_EQ(packet.bytes()[12], 0xC0);
    EXPECT_EQ(packet.bytes()[13], 0xA8);
    EXPECT_EQ(packet.bytes()[14], 0x01);
    EXPECT_EQ(packet.bytes()[15], 0x0A);
}

TEST(SearchPacket, BigEndianFields) {
    SearchPacket packet;
    // 8080 is 0x1F90, so the low half of the port lands in bytes 66 and 67, high byte first.
    packet.setHttpPort(8080);
    packet.setRunTime(0x0A0B0C0D);
    EXPECT_EQ(packet.bytes()[66], 0x1F);
    EXPECT_EQ(packet.bytes()[67], 0x90);
    EXPECT_EQ(packet.bytes()[231], 0x0A);
    EXPECT_EQ(packet.bytes()[234], 0x0D);
    EXPECT_EQ(packet.runTime(), 0x0A0B0C0Du);
}

TEST(SearchPacket, ModeFlagsChangeOnlyTheNamedBit) {
    struct Case {
        std::uint32_t before;
        ModeFlag flag;
        bool on;
        std::uint32_t after;
    };
    // DHCP is bit 0x02 and auto IP bit 0x01: clearing DHCP in 0x03 leaves 0x01. The 0xF0000002
    // case shows that unnamed high bits survive.
    for (const Case c :
         {Case{0x03, MODE_DHCP, false, 0x01}, Case{0x02, MODE_AUTO_IP, true, 0x03},
          Case{0xF0000002, MODE_DHCP, false, 0xF0000000}, Case{0x00, MODE_DHCP, true, 0x02}}) {
        SearchPacket packet;
        packet.setModeFlags(c.before);
        packet.setModeFlag(c.flag, c.on);
        EXPECT_EQ(packet.modeFlags(), c.after);
        // The flags are big-endian too, so their lowest byte is the last one, at 224.
        EXPECT_EQ(packet.bytes()[224], static_cast<std::uint8_t>(c.after));
    }
}

TEST(SearchPacket, MagicMustMatchInOrder) {
    SearchPacket packet = SearchPacket::MakeSearchRequest(1);
    packet.setOp(PKT_ANSWER);
    EXPECT_TRUE(packet.isValidAnswer());
    // The same four magic letters in reverse order, as a reader with the wrong byte order would
    // expect them. The op is still PKT_ANSWER here, so only the magic can make the packet invalid.
    SearchPacket::Bytes bytes = packet.bytes();
    bytes[8] = 'x';
    bytes[9] = 'r';
    bytes[10] = 't';
    bytes[11] = 's';
    EXPECT_FALSE(SearchPacket(bytes).isValidAnswer());
    packet.setOp(PKT_ACK);
    EXPECT_FALSE(packet.isValidAnswer());
}

TEST(SearchPacket, RequestsKeepEveryUninterpretedByte) {
    struct Case {
        PacketOp op;
        bool setsSubOp;
    };
    for (const Case c : {Case{PKT_IP_CHANGE, true}, Case{PKT_MAC_CHANGE, true},
                         Case{PKT_AUTO_IP, true}, Case{PKT_DHCP, true}, Case{PKT_REBOOT, false},
                         Case{PKT_FACTORY_SET, false}, Case{PKT_UPDATE_NOTICE, false}}) {
        const SearchPacket answer = PatternedAnswer();
        SearchPacket request = answer;
        request.WriteRequestOp(c.op);
        EXPECT_EQ(request.op(), c.op);
        EXPECT_EQ(request.subOp(), c.setsSubOp ? 1 : answer.subOp());
        // Starts at 2 because bytes 0 and 1 hold the op and the sub-op, which were checked above.
        for (std::size_t i = 2; i < kPacketSize; ++i) {
            ASSERT_EQ(request.bytes()[i], answer.bytes()[i]) << "op " << int{c.op} << " byte " << i;
        }
    }
}

TEST(SearchPacket, AcknowledgementChangesOnlyTheOp) {
    const SearchPacket answer = PatternedAnswer();
    SearchPacket ack = answer;
    ack.MakeAcknowledgement();
    EXPECT_EQ(ack.op(), PKT_ACK);
    EXPECT_TRUE(std::equal(ack.bytes().begin() + 1, ack.bytes().end(), answer.bytes().begin() + 1));
}

TEST(SearchPacket, FirmwareVersionText) {
    SearchPacket packet;
    packet.setFirmwareVersion("100");
    EXPECT_EQ(packet.firmwareVersion(), "100");
    SearchPacket::Bytes bytes{};
    // Fills all 21 bytes of the field, 200 to 220, leaving no terminator: the getter has to stop
    // at the field's width.
    std::fill(bytes.begin() + 200, bytes.begin() + 221, '7');
    bytes[221] = '9';  // the first byte of the mode flags is not part of the text
    EXPECT_EQ(SearchPacket(bytes).firmwareVersion(), std::string(21, '7'));
}

}  // namespace
}  // namespace velmora
