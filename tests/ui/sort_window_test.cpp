// Sorting by clicks on the column titles.
#include <algorithm>

#include "e2e_support.h"
#include "tests/support/network_isolation.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

// Column numbers, used both for the title that is clicked and for the cells that are read.
constexpr int kFirmware = 1;
constexpr int kMac = 2;
constexpr int kIp = 3;
constexpr int kGateway = 4;
constexpr int kHttp = 8;
constexpr int kRunTime = 10;
constexpr int kUpdate = 11;

// The id becomes the last octet of the IP address, which no other argument changes. The tests can
// therefore name a row by its address whatever column they sort by.
SearchPacket Row(std::uint8_t id, Ipv4Address gateway, const char* version, MacAddress mac,
                 std::uint32_t http, std::uint32_t runTime) {
    SearchPacket p = Camera(id);
    p.setMacAddress(mac);
    p.setAddress(Ipv4Field::kGateway, gateway);
    p.setFirmwareVersion(version);
    p.setHttpPort(http);
    p.setRunTime(runTime);
    return p;
}

class SortWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        VELMORA_SKIP_UNLESS_ISOLATED();
        Open();
        constexpr std::uint32_t kDay = 86400;
        // The values are chosen so that a wrong comparison shows. As text the addresses would run
        // 10, 200, 9 instead of 9, 10, 200, and the ports 554, 80, 8080 instead of 80, 554, 8080.
        // The rows arrive as 10, 9, 200, which is neither ascending nor descending by address.
        window->model().OnPacketsReceived({
            Row(10, {10, 0, 0, 3}, "9", {0x0a, 0, 0, 0, 0, 1}, 8080, 2 * kDay),
            Row(9, {10, 0, 0, 1}, "10", {0x00, 0x1a, 0, 0, 0, 2}, 80, 10 * kDay),
            Row(200, {10, 0, 0, 2}, "100", {0x00, 0x0b, 0, 0, 0, 3}, 554, 3600),
        });
    }
    // Collects the mark from every title, not just the clicked one. A list of exactly one entry
    // therefore also proves that the previous column lost its mark.
    QStringList MarkedTitles() const {
        QStringList marked;
        for (int section = 0; section < Table()->model()->columnCount(); ++section) {
            const QString title = Title(section);
            if (title.startsWith(QStringLiteral("+ ")) || title.startsWith(QStringLiteral("- "))) {
                marked << title;
            }
        }
        return marked;
    }
};

TEST_F(SortWindowTest, ClicksSortByOctetsThenReverseAndMoveTheMark) {
    ClickTitle(kIp);
    EXPECT_EQ(Column(kIp),
              (QStringList{QStringLiteral("192.168.0.9"), QStringLiteral("192.168.0.10"),
                           QStringLiteral("192.168.0.200")}));
    EXPECT_EQ(MarkedTitles(), QStringList{QStringLiteral("+ IP Address")});

    ClickTitle(kIp);
    EXPECT_EQ(Column(kIp),
              (QStringList{QStringLiteral("192.168.0.200"), QStringLiteral("192.168.0.10"),
                           QStringLiteral("192.168.0.9")}));
    EXPECT_EQ(MarkedTitles(), QStringList{QStringLiteral("- IP Address")});

    // The last click left the IP column descending. The gateways still come out ascending, so the
    // direction belongs to the column and is not carried over.
    ClickTitle(kGateway);
    EXPECT_EQ(Column(kGateway), (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"),
                                             QStringLiteral("10.0.0.3")}))
        << "another column starts ascending whatever the last direction";
    EXPECT_EQ(MarkedTitles(), QStringList{QStringLiteral("+ Gateway")});

    const QStringList order = Column(kIp);
    // Clicks on UPDATE must change neither the row order nor the mark.
    ClickTitle(kUpdate);
    ClickTitle(kUpdate);
    EXPECT_EQ(Column(kIp), order);
    EXPECT_EQ(MarkedTitles(), QStringList{QStringLiteral("+ Gateway")});
    // If UPDATE had been remembered as the sorted column, this click would count as a change of
    // column and give "+ Gateway". The "-" shows that Gateway was still the current one.
    ClickTitle(kGateway);
    EXPECT_EQ(MarkedTitles(), QStringList{QStringLiteral("- Gateway")})
        << "UPDATE left the sort column and direction as they were";
}

TEST_F(SortWindowTest, EachColumnSortsByItsStoredValue) {
    const struct {
        int section;
        QStringList ascending;  // the IP addresses, top row first
    } cases[] = {
        // Stored version text: "10" < "100" < "9".
        {kFirmware,
         {QStringLiteral("192.168.0.9"), QStringLiteral("192.168.0.200"),
          QStringLiteral("192.168.0.10")}},
        // 00:0b < 00:1a < 0a:00.
        {kMac,
         {QStringLiteral("192.168.0.200"), QStringLiteral("192.168.0.9"),
          QStringLiteral("192.168.0.10")}},
        {kHttp,
         {QStringLiteral("192.168.0.9"), QStringLiteral("192.168.0.200"),
          QStringLiteral("192.168.0.10")}},
        // Texts: "0 Day ( 01:00:00 )" < "10 Day ..." < "2 Day ...".
        {kRunTime,
         {QStringLiteral("192.168.0.200"), QStringLiteral("192.168.0.9"),
          QStringLiteral("192.168.0.10")}},
    };
    // All cases share one window. Each starts on another column than the last, so its first click
    // sorts ascending and its second reverses. The values within a column all differ, which makes
    // the descending order the exact mirror; with equal values it might not be.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        ClickTitle(c.section);
        EXPECT_EQ(Column(kIp), c.ascending);
        ClickTitle(c.section);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(Column(kIp), descending);
    }
}

TEST_F(SortWindowTest, TitlesCannotBeClickedDuringASearch) {
    VELMORA_SKIP_UNLESS_ISOLATED();
    // The start empties the table, so the three rows from SetUp are gone and only the two cameras
    // added next are compared.
    window->OnCommandButton(IDC_START);
    window->model().OnPacketsReceived({Camera(10), Camera(9)});
    ClickTitle(kIp);
    // Still in order of arrival, 10 before 9, which is the reverse of what a sort would give.
    EXPECT_EQ(Column(kIp),
              (QStringList{QStringLiteral("192.168.0.10"), QStringLiteral("192.168.0.9")}));
    EXPECT_TRUE(MarkedTitles().isEmpty());
    // The same command now means STOP, and OnStopTimer ends the grace. Both are needed before the
    // titles take clicks again.
    window->OnCommandButton(IDC_START);
    window->searchCycle().OnStopTimer();
    ClickTitle(kIp);
    EXPECT_EQ(Column(kIp),
              (QStringList{QStringLiteral("192.168.0.9"), QStringLiteral("192.168.0.10")}));
}

}  // namespace
}  // namespace velmora::test
