/*
 * Checks the filter that sits on top of the camera table: the text of its match counter, and which
 * rows it lets through for a find text. The filter keeps no order of its own, so the tests sort
 * and feed the table below and read the addresses through the filter.
 */
#include "browser/camera_filter_model.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "tests/support/sample_answer.h"

namespace velmora {
namespace {

SearchPacket Answer(std::uint8_t macLast, std::uint8_t ipLast) {
    return test::SampleAnswer({0xAB, 0, 0, 0, 0, macLast}).ip({10, 0, 0, ipLast}).version("100");
}

TEST(FindCountTextTest, ThousandsAreGroupedWithCommasWhileFiltering) {
    const struct {
        bool filtering;
        int shown;
        int total;
        const char* text;
    } cases[] = {
        {true, 12, 5000, "12 of 5,000"},   {true, 0, 0, "0 of 0"},
        {true, 999, 1000, "999 of 1,000"}, {true, 123456, 1234567, "123,456 of 1,234,567"},
        {false, 5000, 5000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindCountText(c.filtering, c.shown, c.total).toStdString(), c.text);
    }
}

TEST(CameraFilterModelTest, KeepsTheTablesOrderThroughSortsAndIntake) {
    CameraTableModel cameras(false, {});
    CameraFilterModel shown(cameras);
    QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::Fatal);
    cameras.OnPacketsReceived({Answer(1, 31), Answer(2, 12), Answer(3, 13), Answer(4, 4)});
    // Reads column 3, the IP address, in the order the filter shows the rows.
    const auto addresses = [&] {
        std::vector<std::string> texts;
        for (int row = 0; row < shown.rowCount(); ++row) {
            texts.push_back(shown.index(row, 3).data().toString().toStdString());
        }
        return texts;
    };

    // No address holds a space before "0.1", so the match must ignore the leading one.
    shown.setFindText(QStringLiteral(" 0.1"));
    EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.12", "10.0.0.13"}));
    shown.setFindText(QStringLiteral("ab:00:00:00:00:03"));  // the MAC in another case
    EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.13"}));
    shown.setFindText(QStringLiteral("10.0.0."));
    cameras.sort(3, Qt::DescendingOrder);
    EXPECT_EQ(addresses(),
              (std::vector<std::string>{"10.0.0.31", "10.0.0.13", "10.0.0.12", "10.0.0.4"}))
        << "the table's own sort shows through";
    shown.setFindText(QStringLiteral("0.1"));
    cameras.OnPacketReceived(Answer(5, 100));
    EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.13", "10.0.0.12", "10.0.0.100"}))
        << "a new row that matches joins at the end";
}

}  // namespace
}  // namespace velmora
