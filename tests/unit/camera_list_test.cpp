#include "cameras/camera_list.h"

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket Answer(std::uint8_t macLast, const char* version = "100") {
    return test::SampleAnswer({0, 0x1a, 0x2b, 0x3c, 0x4d, macLast})
        .ip({10, 0, 0, macLast})
        .version(version);
}

// Feeds one answer and lists it at once, as one datagram per batch would.
IntakeVerdict Feed(CameraList& list, SearchPacket packet) {
    const IntakeVerdict verdict = list.AcceptAnswer(packet);
    list.CommitStaged();
    return verdict;
}

TEST(CameraList, FirstRowIsNotAcknowledgedLaterOnesAre) {
    CameraList list;
    SearchPacket first = Answer(1);
    EXPECT_EQ(list.AcceptAnswer(first), IntakeVerdict::kAcceptedFirst);
    EXPECT_EQ(first.op(), PKT_ANSWER);
    SearchPacket second = Answer(2);
    EXPECT_EQ(list.AcceptAnswer(second), IntakeVerdict::kAcceptedAcknowledged);
    EXPECT_EQ(second.op(), PKT_ACK);
    EXPECT_EQ(list.CommitStaged(), 2u);
    EXPECT_EQ(list.row(0).record.op(), PKT_ANSWER);
    EXPECT_EQ(list.row(1).record.op(), PKT_ACK);
    EXPECT_EQ(list.row(0).text(CameraColumn::kNumber), "1");
    EXPECT_EQ(list.row(1).text(CameraColumn::kNumber), "2");
}

TEST(CameraList, RepeatRefreshesOnlyTheTag) {
    for (bool committedBetween : {true, false}) {
        CameraList list;
        SearchPacket first = Answer(1);
        list.AcceptAnswer(first);
        if (committedBetween) {
            list.CommitStaged();
        }
        SearchPacket again = Answer(1);
        again.setTag(0xCAFEF00D);
        again.setAddress(Ipv4Field::kIpAddress, {10, 9, 9, 9});
        EXPECT_EQ(list.AcceptAnswer(again), IntakeVerdict::kRejected);
        EXPECT_EQ(again.op(), PKT_ANSWER) << "a repeat is not acknowledged";
        list.CommitStaged();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.row(0).record.tag(), 0xCAFEF00Du);
        EXPECT_EQ(list.row(0).record.ipAddress(), (Ipv4Address{10, 0, 0, 1}));
        EXPECT_EQ(list.row(0).text(CameraColumn::kIp), "10.0.0.1");
    }
}

TEST(CameraList, RejectsInvalidAnswers) {
    struct Case {
        const char* what;
        SearchPacket packet;
        bool listed;
    };
    SearchPacket ackOp = Answer(3);
    ackOp.setOp(PKT_ACK);
    SearchPacket::Bytes reversed = Answer(4).bytes();
    std::copy_n("xrts", 4, reversed.begin() + 8);
    const Case cases[] = {
        {"op 3", ackOp, false},
        {"reversed magic", SearchPacket(reversed), false},
        {"Ufi", Answer(5, "Ufi"), false},
        {"Ufi and digits", Answer(6, "Ufi123"), false},
        {"lower-case u", Answer(7, "ufi1"), true},
        {"Uf only", Answer(8, "Uf"), true},
    };
    for (const Case& c : cases) {
        CameraList list;
        EXPECT_EQ(Feed(list, c.packet) != IntakeVerdict::kRejected, c.listed) << c.what;
        EXPECT_EQ(list.size(), c.listed ? 1u : 0u) << c.what;
    }
}

TEST(CameraList, NumbersFollowTheRowCountAfterRemoval) {
    CameraList list;
    for (std::uint8_t mac = 1; mac <= 3; ++mac) {
        Feed(list, Answer(mac));
    }
    list.RemoveRows({1});
    Feed(list, Answer(9));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.row(1).text(CameraColumn::kNumber), "3");
    EXPECT_EQ(list.row(2).text(CameraColumn::kNumber), "3");
}

TEST(CameraList, IndexFollowsRemovalAndReorder) {
    CameraList list;
    for (std::uint8_t mac = 1; mac <= 4; ++mac) {
        Feed(list, Answer(mac));
    }
    list.RemoveRows({2, 0, 2});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.FindByMac(Answer(2).macAddress()), 0u);
    EXPECT_EQ(list.FindByMac(Answer(4).macAddress()), 1u);
    EXPECT_EQ(list.FindByMac(Answer(1).macAddress()), CameraList::npos);
    list.Reorder({1, 0});
    EXPECT_EQ(list.FindByMac(Answer(4).macAddress()), 0u);
    // A removed camera is new again; a listed one is still a repeat.
    EXPECT_EQ(Feed(list, Answer(1)), IntakeVerdict::kAcceptedAcknowledged);
    EXPECT_EQ(Feed(list, Answer(4)), IntakeVerdict::kRejected);
    list.Clear();
    EXPECT_EQ(Feed(list, Answer(4)), IntakeVerdict::kAcceptedFirst);
}

TEST(CameraList, RemovalAfterASortTakesTheShownRows) {
    CameraList list;
    for (std::uint8_t mac = 1; mac <= 5; ++mac) {
        Feed(list, Answer(mac));
    }
    list.Reorder({4, 3, 2, 1, 0});  // shown: 5 4 3 2 1
    list.setText(0, CameraColumn::kUpdate, "Finish");
    list.RemoveRows({1, 3});  // cameras 4 and 2
    ASSERT_EQ(list.size(), 3u);
    const std::uint8_t shown[] = {5, 3, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.row(i).record.macAddress()[5], shown[i]);
        EXPECT_EQ(list.FindByMac(Answer(shown[i]).macAddress()), i);
    }
    EXPECT_EQ(list.row(0).text(CameraColumn::kUpdate), "Finish");
    EXPECT_EQ(list.FindByMac(Answer(4).macAddress()), CameraList::npos);
    EXPECT_EQ(Feed(list, Answer(2)), IntakeVerdict::kAcceptedAcknowledged);
    EXPECT_EQ(list.row(3).text(CameraColumn::kNumber), "4");
}

}  // namespace
}  // namespace velmora
