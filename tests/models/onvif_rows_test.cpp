// ONVIF devices as rows of the window's table and of the documents.
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "browser/camera_filter_model.h"
#include "browser/camera_table_model.h"
#include "cli/camera_output.h"
#include "tests/support/sample_answer.h"
#include "tests/support/sample_sighting.h"

namespace velmora {
namespace {

constexpr MacAddress kMacA = {0x02, 0, 0, 0, 0, 0x0A};
constexpr MacAddress kMacB = {0x02, 0, 0, 0, 0, 0x0B};
constexpr MacAddress kMacC = {0x02, 0, 0, 0, 0, 0x0C};

ReceivedAnswers Answers(const std::vector<SearchPacket>& packets) {
    ReceivedAnswers answers;
    for (const SearchPacket& packet : packets) {
        answers.packets.push_back(packet);
        answers.cards.push_back(1);
        answers.sources.push_back(packet.ipAddress());
    }
    return answers;
}

SearchPacket Velmora(const MacAddress& mac, std::uint8_t ipLast) {
    return test::SampleAnswer(mac).ip({127, 0, 20, ipLast}).runTime(9);
}

OnvifSighting Onvif(const MacAddress& mac, std::uint8_t ipLast, std::string maker = "Acme") {
    OnvifSighting sighting =
        test::SampleSighting("urn:uuid:" + std::to_string(mac[5]), {127, 0, 20, ipLast}, mac);
    sighting.facts.maker = std::move(maker);
    sighting.facts.model = "Dome 3000";
    sighting.facts.clockOffsetS = -4;
    return sighting;
}

int SourceSection(const CameraTableModel& model) {
    return model.columnCount() - 1;
}

TEST(OnvifRows, OnvifRowsAreNeverAcknowledgedAndAVelmoraAnswerTakesTheRowOver) {
    std::vector<MacAddress> acknowledged;
    CameraTableModel model(false, [&](const SearchPacket& ack, CardIndex) {
        EXPECT_EQ(ack.op(), PKT_ACK);
        acknowledged.push_back(ack.macAddress());
    });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.TakeOnvif(Onvif(kMacA, 5));
    model.TakeOnvif(Onvif(kMacB, 6));
    model.TakeOnvif(Onvif(kMacA, 5));  // a repeat lists nothing
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(acknowledged.empty());
    EXPECT_EQ(model.index(0, SourceSection(model)).data().toString(), QStringLiteral("onvif"));
    EXPECT_EQ(model.index(0, 10).data().toString(), QString()) << "no run time";

    // B answers Velmora's record: its row now holds it, acknowledged as a new camera.
    model.TakeAnswers(Answers({Velmora(kMacB, 7)}), 1, {});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(acknowledged, std::vector<MacAddress>{kMacB});
    EXPECT_EQ(model.cameras().row(1).record.ipAddress(), (Ipv4Address{127, 0, 20, 7}));
    EXPECT_EQ(model.index(1, 3).data().toString(), QStringLiteral("127.0.20.7"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("2")) << "keeps its number";
    EXPECT_EQ(model.index(1, SourceSection(model)).data().toString(), QStringLiteral("both"));
    // A second answer is a repeat again.
    model.TakeAnswers(Answers({Velmora(kMacB, 7)}), 2, {});
    EXPECT_EQ(acknowledged.size(), 1U);
}

TEST(OnvifRows, AVelmoraRowHeardByOnvifSaysBoth) {
    CameraTableModel model(true, {});
    model.TakeAnswers(Answers({Velmora(kMacA, 5)}), 1, {});
    model.TakeOnvif(Onvif(kMacA, 5));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, SourceSection(model)).data().toString(), QStringLiteral("both"));
    EXPECT_EQ(model.directory().camera(0).last.protocol, SourceProtocol::kVelmoraRecord);
    // The MAC cell's tooltip says what ONVIF said.
    const QString tip = model.index(0, 2).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Maker: Acme"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Clock offset: -4 s"))) << tip.toStdString();
}

TEST(OnvifRows, SameIpBetweenAnOnvifAndAVelmoraRow) {
    CameraTableModel model(false, {});
    model.TakeAnswers(Answers({Velmora(kMacA, 5)}), 1, {});
    model.TakeOnvif(Onvif(kMacB, 5));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(model.flags(0).sameIp);
    EXPECT_TRUE(model.flags(1).sameIp);
}

TEST(OnvifRows, FindMatchesMakerAndModel) {
    CameraTableModel cameras(false, {});
    CameraFilterModel shown(cameras);
    QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::Fatal);
    cameras.TakeAnswers(Answers({Velmora(kMacA, 5)}), 1, {});
    cameras.TakeOnvif(Onvif(kMacB, 6, "Acme"));
    cameras.TakeOnvif(Onvif(kMacC, 7, "Other"));
    const struct {
        const char* find;
        int shown;
    } cases[] = {{"acme", 1}, {"DOME", 2}, {"other", 1}, {"nobody", 0}, {"", 3}};
    for (const auto& c : cases) {
        shown.setFindText(QString::fromLatin1(c.find));
        EXPECT_EQ(shown.rowCount(), c.shown) << c.find;
    }
}

class OnvifDocuments : public ::testing::Test {
  protected:
    void SetUp() override {
        cameras.Take({Velmora(kMacA, 5), {}, 1, {127, 0, 20, 5}, 1});
        OnvifSighting only = Onvif(kMacB, 6);
        only.facts.firmware = "V5.7.3 build 230101 long";
        only.facts.serial = "SN1";
        cameras.TakeOnvif(only);
        cameras.TakeOnvif(test::SampleSighting("urn:uuid:locked", {127, 0, 20, 8}));
    }
    std::string Written(cli::OutputFormat format) const {
        std::ostringstream out;
        cli::WriteCameras(out, cameras, false, format);
        return out.str();
    }
    CameraDirectory cameras;
};

TEST_F(OnvifDocuments, JsonRowsCarryTheirSourcesAndWhatOnvifSaid) {
    const auto rows = nlohmann::ordered_json::parse(Written(cli::OutputFormat::kJson))["cameras"];
    ASSERT_EQ(rows.size(), 3U);
    const nlohmann::ordered_json null;
    struct Case {
        const char* key;
        nlohmann::ordered_json velmora, onvif, locked;
    };
    const std::vector<Case> cases = {
        {"sources", {"velmora"}, {"onvif"}, {"onvif"}},
        {"maker", null, "Acme", null},
        {"model", null, "Dome 3000", null},
        {"serial", null, "SN1", null},
        {"hostname", null, null, null},
        {"clock_offset_s", null, -4, null},
        {"mac", "02:00:00:00:00:0A", "02:00:00:00:00:0B", null},
        {"version_text", "", "V5.7.3 build 230101 long", ""},
        {"fw", "0", "V5.7.3 build 230101 long", ""},
        {"run_time", "0 Day ( 00:00:09 )", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows[0].at(c.key), c.velmora) << c.key;
        EXPECT_EQ(rows[1].at(c.key), c.onvif) << c.key;
        EXPECT_EQ(rows[2].at(c.key), c.locked) << c.key;
    }
    EXPECT_TRUE(rows[0].contains("run_time_s"));
    EXPECT_FALSE(rows[1].contains("run_time_s")) << "ONVIF gives no run time";
    EXPECT_FALSE(rows[0].contains("endpoint"));
    EXPECT_EQ(rows[2].at("endpoint"), "urn:uuid:locked");
    EXPECT_EQ(rows[2].at("note"), "MAC unknown: needs credentials");
    EXPECT_FALSE(rows[1].contains("note"));
}

TEST_F(OnvifDocuments, CsvAndTableShowTheSourceColumn) {
    const std::string csv = Written(cli::OutputFormat::kCsv);
    EXPECT_NE(csv.find(",SRC,interface\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",velmora,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",onvif,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("MAC unknown"), std::string::npos) << csv;
    const std::string table = Written(cli::OutputFormat::kTable);
    const std::string head = table.substr(0, table.find('\n'));
    const std::size_t source = head.find("  SRC  ");
    ASSERT_NE(source, std::string::npos) << head;
    EXPECT_EQ(head.find_first_not_of(' ', source + 5), head.rfind("IFACE")) << head;
}

}  // namespace
}  // namespace velmora
