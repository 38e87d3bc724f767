#include "operations/listed_recheck.h"

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

constexpr MacAddress kMoved = {0x02, 0, 0, 0, 0, 0x01};
constexpr MacAddress kOther = {0x02, 0, 0, 0, 0, 0x02};
constexpr Ipv4Address kOld = {127, 0, 10, 1};
constexpr Ipv4Address kNew = {127, 0, 10, 9};

// A camera asked to move to kNew, verified by its own answer there.
struct Moved {
    OperationOrder order;
    std::vector<CameraOutcome> outcomes;

    Moved() {
        CameraOrder camera;
        camera.before = test::SampleAnswer(kMoved).ip(kOld);
        camera.asked.ip = kNew;
        order.kind = OperationKind::kIpChange;
        order.cameras.push_back(camera);
        outcomes.push_back({kMoved, kOld, {}, {OutcomeStatus::kVerified, "as asked"}, {}, {}});
    }
};

TEST(ListedRecheck, AnotherListedCameraAtTheNewAddressUndoesTheVerdict) {
    struct Case {
        const char* name;
        std::vector<SearchPacket> listed;  // the proving search's cameras
        OutcomeStatus status;
    };
    const Case cases[] = {
        {"alone at its new address",
         {test::SampleAnswer(kMoved).ip(kNew)},
         OutcomeStatus::kVerified},
        {"another camera answers from it too",
         {test::SampleAnswer(kMoved).ip(kNew), test::SampleAnswer(kOther).ip(kNew)},
         OutcomeStatus::kNotVerified},
        {"another camera on its old address",
         {test::SampleAnswer(kMoved).ip(kNew), test::SampleAnswer(kOther).ip(kOld)},
         OutcomeStatus::kVerified},
    };
    for (const Case& c : cases) {
        Moved moved;
        CameraDirectory cameras;
        for (const SearchPacket& answer : c.listed) {
            cameras.Take({answer});
        }
        RecheckListedAddresses(moved.outcomes, moved.order, cameras);
        EXPECT_EQ(moved.outcomes[0].outcome.status, c.status) << c.name;
        if (c.status == OutcomeStatus::kNotVerified) {
            EXPECT_EQ(moved.outcomes[0].outcome.detail,
                      "the address answers from another listed camera 02:00:00:00:00:02");
        }
    }
}

// "All the same address": the operator asked for it.
TEST(ListedRecheck, CamerasOneCommandGaveTheSameAddressMayShareIt) {
    Moved moved;
    CameraOrder second;
    second.before = test::SampleAnswer(kOther).ip({127, 0, 10, 2});
    second.asked.ip = kNew;
    moved.order.cameras.push_back(second);
    moved.outcomes.push_back({kOther, {}, {}, {OutcomeStatus::kVerified, "as asked"}, {}, {}});
    CameraDirectory cameras;
    cameras.Take({test::SampleAnswer(kMoved).ip(kNew)});
    cameras.Take({test::SampleAnswer(kOther).ip(kNew)});
    RecheckListedAddresses(moved.outcomes, moved.order, cameras);
    EXPECT_TRUE(moved.outcomes[0].outcome.verified());
    EXPECT_TRUE(moved.outcomes[1].outcome.verified());
}

TEST(ListedRecheck, OnlyVerifiedMovesAreJudgedAgain) {
    Moved moved;
    moved.outcomes[0].outcome = {OutcomeStatus::kMissing, "no answer after the request"};
    CameraDirectory cameras;
    cameras.Take({test::SampleAnswer(kOther).ip(kNew)});
    RecheckListedAddresses(moved.outcomes, moved.order, cameras);
    EXPECT_EQ(moved.outcomes[0].outcome.status, OutcomeStatus::kMissing);
}

}  // namespace
}  // namespace velmora
