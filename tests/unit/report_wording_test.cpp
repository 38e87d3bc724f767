// How the report says the journal's times and commands to a site owner.
#include "report/report_wording.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "operations/operation_orders.h"

namespace velmora {
namespace {

struct LocalTimeCase {
    const char* utc;
    int offsetMinutes;
    const char* shown;
};

TEST(ReportWording, JournalTimesInTheLocalZone) {
    const LocalTimeCase cases[] = {
        {"2027-01-03T13:25:14.280Z", 60, "3 Jan 2027, 14:25 UTC+1"},
        {"2027-01-03T14:25:14.280Z", 0, "3 Jan 2027, 14:25 UTC"},
        {"2027-01-03T14:25:14.280Z", -300, "3 Jan 2027, 09:25 UTC-5"},
        {"2027-01-03T14:25:14.280Z", 330, "3 Jan 2027, 19:55 UTC+5:30"},
        {"2027-01-03T02:10:00.000Z", -300, "2 Jan 2027, 21:10 UTC-5"},     // back across midnight
        {"2026-12-31T23:30:00.000Z", 60, "1 Jan 2027, 00:30 UTC+1"},       // into a new year
        {"2028-02-28T20:00:00.000Z", 330, "29 Feb 2028, 01:30 UTC+5:30"},  // a leap day
        {"2027-03-01T00:15:00.000Z", -60, "28 Feb 2027, 23:15 UTC-1"},     // back over February
        {"2027-01-03T14:25", -210, "3 Jan 2027, 10:55 UTC-3:30"},
        {"not a time", 60, "not a time"},
        {"2027-13-03T14:25:00.000Z", 60, "2027-13-03T14:25:00.000Z"},
        {"2027-01-03T25:25:00.000Z", 60, "2027-01-03T25:25:00.000Z"},
        {"", 60, ""},
    };
    for (const LocalTimeCase& c : cases) {
        EXPECT_EQ(LocalTimeText(c.utc, c.offsetMinutes), c.shown)
            << c.utc << " " << c.offsetMinutes;
    }
}

TEST(ReportWording, DaysInWords) {
    EXPECT_EQ(DayText("2027-01-03"), "3 Jan 2027");
    EXPECT_EQ(DayText("2026-12-18"), "18 Dec 2026");
    EXPECT_EQ(DayText("2026-12-18T05"), "2026-12-18T05");
    EXPECT_EQ(DayText("yesterday"), "yesterday");
}

// Every command the engine journals has a name of its own, so that no key
// reaches the page; a newer program's command is shown as written.
TEST(ReportWording, EveryJournalledCommandHasAName) {
    constexpr OperationKind kKinds[] = {OperationKind::kIpChange, OperationKind::kDhcp,
                                        OperationKind::kAutoIp,   OperationKind::kMacChange,
                                        OperationKind::kReboot,   OperationKind::kFactoryReset,
                                        OperationKind::kPlan};
    std::set<std::string> names;
    for (const OperationKind kind : kKinds) {
        const std::string key(JournalNameOf(kind));
        const std::string name = CommandName(key);
        EXPECT_NE(name, key);
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
    }
    // The firmware rollout's own key (operations/firmware_rollout).
    EXPECT_EQ(CommandName("firmware_update"), "Firmware update");
    EXPECT_EQ(CommandName("ip_change"), "IP change");
    EXPECT_EQ(CommandName("something_new"), "something_new");
}

}  // namespace
}  // namespace velmora
