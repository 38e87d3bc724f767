// The cameras of one simulator on a stepped clock: the run time they answer
// with, their reboots and factory sets, and the faults that withhold evidence.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "camsim/camera_simulator.h"
#include "protocol/address_text.h"

namespace velmora::camsim {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Any moment will do: the simulator only ever sees the time points it is given.
const SimClock::time_point kStart = SimClock::time_point{} + std::chrono::hours(5);

struct Answer {
    std::size_t length = 0;
    SearchPacket packet;
};

// Keeps what the cameras send instead of putting it on a socket.
class RecordingSender final : public DatagramSender {
  public:
    std::size_t Send(std::span<const OutgoingDatagram> datagrams) override {
        for (const OutgoingDatagram& d : datagrams) {
            SearchPacket::Bytes bytes{};
            std::copy_n(d.bytes->begin(), bytes.size(), bytes.begin());
            sent.push_back({d.source, d.destination, d.length, SearchPacket(bytes)});
        }
        return 0;
    }
    struct Sent {
        Ipv4Address from;
        Ipv4Address to;
        std::size_t length;
        SearchPacket packet;
    };
    std::vector<Sent> sent;
};

class SimulatorOnAClock : public testing::Test {
  protected:
    static constexpr milliseconds kRebootQuiet{2000};

    void TearDown() override { std::filesystem::remove(m_logPath); }

    void Start(CamsimOptions options) {
        options.rebootQuiet = kRebootQuiet;
        ASSERT_FALSE(GenerateCameras(options, m_cameras).has_value());
        m_macs.clear();
        for (const SimCamera& camera : m_cameras) {
            m_macs.push_back(camera.record.macAddress());
        }
        m_rebootHandlerCalls = 0;
        ASSERT_FALSE(m_log.Open(m_logPath.string()).has_value());
        m_simulator.emplace(m_cameras, options, m_log, kStart);
        m_simulator->SetRebootHandler([this](const SimCamera&) {
            ++m_rebootHandlerCalls;
            return m_uploadFinished;
        });
    }

    // One search at `at`; each camera's answer, or nothing from a silent one.
    std::vector<std::optional<Answer>> Search(SimClock::time_point at) {
        Receive(SearchPacket::MakeSearchRequest(0x0A0B0C0D), at);
        RecordingSender sender;
        m_simulator->SendDue(sender, at);
        std::vector<std::optional<Answer>> answers(m_cameras.size());
        for (const RecordingSender::Sent& sent : sender.sent) {
            const std::size_t camera = IndexOf(sent.from);
            EXPECT_FALSE(answers[camera].has_value()) << "two answers from camera " << camera;
            answers[camera] = Answer{sent.length, sent.packet};
        }
        return answers;
    }

    // A request to the camera by its MAC of now, as the program would send it.
    void Request(std::size_t camera, PacketOp op, SimClock::time_point at,
                 const std::function<void(SearchPacket&)>& fill = {}) {
        SearchPacket request = m_cameras[camera].record;
        request.setMacAddress(m_macs[camera]);
        request.WriteRequestOp(op);
        if (fill) {
            fill(request);
        }
        if (op == PKT_MAC_CHANGE) {
            m_macs[camera] = request.newMacAddress();
        }
        Receive(request, at);
    }

    void Receive(const SearchPacket& packet, SimClock::time_point at) {
        ReceivedDatagram datagram;
        std::copy(packet.bytes().begin(), packet.bytes().end(), datagram.bytes.begin());
        datagram.length = kPacketSize;
        datagram.from = {127, 0, 0, 1};
        datagram.to = {239, 255, 255, 250};
        m_simulator->OnDatagram(datagram, at);
    }

    std::size_t IndexOf(const Ipv4Address& from) const {
        for (std::size_t i = 0; i < m_cameras.size(); ++i) {
            if (m_cameras[i].address == from) {
                return i;
            }
        }
        ADD_FAILURE() << "an answer from no camera's address " << FormatDottedAddress(from);
        return 0;
    }

    // The log's lines of one event.
    std::vector<nlohmann::json> Logged(const char* event) const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(m_logPath);
        for (std::string line; std::getline(in, line);) {
            const auto json = nlohmann::json::parse(line);
            if (json.value("event", "") == event) {
                lines.push_back(json);
            }
        }
        return lines;
    }

    std::uint32_t StartRunTime(std::size_t camera) const {
        return m_cameras[camera].record.runTime();
    }

    std::vector<SimCamera> m_cameras;  // as generated: the factory settings
    std::vector<MacAddress> m_macs;    // each camera's MAC now
    // A file of this test's own: CTest runs the cases side by side.
    std::filesystem::path m_logPath =
        std::filesystem::path(testing::TempDir()) /
        ("camsim-simulator-test-" + std::to_string(::getpid()) + "-" +
         testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl");
    EventLog m_log;
    std::optional<CameraSimulator> m_simulator;
    int m_rebootHandlerCalls = 0;
    bool m_uploadFinished = false;
};

CamsimOptions Cameras(std::size_t count) {
    CamsimOptions options;
    options.count = count;
    options.seed = 5;
    return options;
}

TEST(CamsimRunTime, CountsWholeSecondsSinceBoot) {
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    const struct {
        std::uint32_t atBoot;
        SimClock::duration sinceBoot;
        bool shortAnswer;
        std::uint32_t expected;
    } cases[] = {
        {500, milliseconds(0), false, 500},
        {500, milliseconds(999), false, 500},
        {500, milliseconds(1000), false, 501},
        {500, seconds(86400), false, 86900},
        {0, milliseconds(2500), false, 2},
        {0, -milliseconds(300), false, 0},  // still in its reboot silence
        {kMax - 10, seconds(60), false, kMax},
        {0, seconds(60), true, 0},  // its answer carries no run time
    };
    for (const auto& c : cases) {
        SimCamera camera;
        camera.record.setRunTime(c.atBoot);
        camera.shortAnswer = c.shortAnswer;
        camera.bootedAt = kStart;
        EXPECT_EQ(RunTimeAt(camera, kStart + c.sinceBoot), c.expected)
            << c.atBoot << " + " << c.sinceBoot.count();
    }
}

TEST_F(SimulatorOnAClock, RunTimeAdvancesWithTheClock) {
    Start(Cameras(3));
    for (const SimClock::duration later :
         {SimClock::duration(0), SimClock::duration(milliseconds(999)),
          SimClock::duration(seconds(90) + milliseconds(500)),
          SimClock::duration(seconds(2 * 86400))}) {
        const auto answers = Search(kStart + later);
        const auto whole = std::chrono::duration_cast<seconds>(later).count();
        for (std::size_t i = 0; i < answers.size(); ++i) {
            ASSERT_TRUE(answers[i].has_value()) << i;
            EXPECT_EQ(answers[i]->length, kPacketSize);
            EXPECT_EQ(answers[i]->packet.runTime(), StartRunTime(i) + whole)
                << "camera " << i << " after " << whole << " s";
            EXPECT_EQ(answers[i]->packet.tag(), 0x0A0B0C0DU);
        }
    }
}

TEST_F(SimulatorOnAClock, ARebootRestartsTheRunTimeFromZeroAndItCountsOn) {
    Start(Cameras(2));
    const SimClock::time_point reboot = kStart + seconds(100);
    Request(0, PKT_REBOOT, reboot);

    const auto silent = Search(reboot + kRebootQuiet - milliseconds(1));
    EXPECT_FALSE(silent[0].has_value()) << "answers during its reboot";
    ASSERT_TRUE(silent[1].has_value());
    EXPECT_EQ(silent[1]->packet.runTime(), StartRunTime(1) + 101) << "the other camera counts on";

    const auto back = Search(reboot + kRebootQuiet);
    ASSERT_TRUE(back[0].has_value());
    EXPECT_EQ(back[0]->packet.runTime(), 0U);
    const auto later = Search(reboot + kRebootQuiet + seconds(7) + milliseconds(400));
    ASSERT_TRUE(later[0].has_value());
    EXPECT_EQ(later[0]->packet.runTime(), 7U);

    // Rebooted again later, it restarts again.
    const SimClock::time_point again = reboot + seconds(50);
    Request(0, PKT_REBOOT, again);
    const auto backAgain = Search(again + kRebootQuiet + seconds(3));
    ASSERT_TRUE(backAgain[0].has_value());
    EXPECT_EQ(backAgain[0]->packet.runTime(), 3U);
    EXPECT_EQ(m_rebootHandlerCalls, 2);
    EXPECT_EQ(Logged("firmware").size(), 2U);
}

TEST_F(SimulatorOnAClock, AFactorySetRebootsIntoTheFactorySettingsKeepingMacAndVersion) {
    Start(Cameras(2));
    const SearchPacket factory = m_cameras[0].record;
    // An upload finished, so the reboot brings a new version.
    m_uploadFinished = true;
    Request(0, PKT_REBOOT, kStart + seconds(1));
    m_uploadFinished = false;
    const std::string version = NextFirmwareVersion(factory.firmwareVersion());
    const MacAddress newMac = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const SimClock::time_point changed = kStart + seconds(20);
    Request(0, PKT_IP_CHANGE, changed, [](SearchPacket& q) {
        q.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 99, 9});
        q.setAddress(Ipv4Field::kGateway, {127, 0, 99, 1});
        q.setAddress(Ipv4Field::kNetMask, {255, 255, 0, 0});
        q.setAddress(Ipv4Field::kDns1, {127, 0, 99, 53});
        q.setAddress(Ipv4Field::kDns2, {127, 0, 99, 54});
    });
    Request(0, PKT_DHCP, changed,
            [&](SearchPacket& q) { q.setModeFlags(factory.modeFlags() ^ MODE_DHCP); });
    Request(0, PKT_MAC_CHANGE, changed, [&](SearchPacket& q) { q.setNewMacAddress(newMac); });
    const auto before = Search(changed);
    ASSERT_TRUE(before[0].has_value());
    ASSERT_EQ(before[0]->packet.ipAddress(), (Ipv4Address{127, 0, 99, 9}));
    ASSERT_NE(before[0]->packet.modeFlags(), factory.modeFlags());
    ASSERT_EQ(before[0]->packet.runTime(), 17U) << "back at 3 s, counting since";

    const SimClock::time_point reset = kStart + seconds(30);
    Request(0, PKT_FACTORY_SET, reset);
    EXPECT_FALSE(Search(reset)[0].has_value()) << "silent at once";
    EXPECT_FALSE(Search(reset + kRebootQuiet - milliseconds(1))[0].has_value());
    const auto back = Search(reset + kRebootQuiet + seconds(4));
    ASSERT_TRUE(back[0].has_value());
    const SearchPacket& after = back[0]->packet;
    EXPECT_EQ(after.runTime(), 4U);
    for (const Ipv4Field field : {Ipv4Field::kIpAddress, Ipv4Field::kGateway, Ipv4Field::kNetMask,
                                  Ipv4Field::kDns1, Ipv4Field::kDns2}) {
        EXPECT_EQ(after.address(field), factory.address(field)) << static_cast<int>(field);
    }
    EXPECT_EQ(after.modeFlags(), factory.modeFlags());
    EXPECT_EQ(after.macAddress(), newMac);
    EXPECT_EQ(after.firmwareVersion(), version);
    EXPECT_EQ(back[0]->length, kPacketSize);
    EXPECT_EQ(m_rebootHandlerCalls, 1) << "a factory set is no firmware reboot";

    // The same camera is still found by its new MAC: a request to it still acts.
    Request(0, PKT_REBOOT, reset + seconds(10));
    EXPECT_FALSE(Search(reset + seconds(10))[0].has_value());

    const auto applied = Logged("apply");
    const auto line = std::find_if(applied.begin(), applied.end(), [](const nlohmann::json& j) {
        return j.at("request") == "factory_set";
    });
    ASSERT_NE(line, applied.end());
    EXPECT_FALSE(line->contains("refused")) << line->dump();
    EXPECT_EQ(line->at("mac"), FormatMacText(newMac));
    EXPECT_EQ(line->at("ip"), FormatDottedAddress(factory.ipAddress()));
    EXPECT_EQ(line->at("mode_flags"), factory.modeFlags());
    EXPECT_EQ(line->at("run_time"), 0);
    EXPECT_EQ(line->at("t_ms"), 30000);
    EXPECT_EQ(line->at("back_at_ms"), 30000 + kRebootQuiet.count());
}

TEST_F(SimulatorOnAClock, CamerasThatIgnoreARequestChangeNothing) {
    const struct {
        const char* name;
        std::vector<std::size_t> EvidenceFaults::*list;
        PacketOp op;
        const char* refused;
    } cases[] = {
        {"ignore-factory", &EvidenceFaults::ignoreFactory, PKT_FACTORY_SET, "ignores_factory_set"},
        {"ignore-reboot", &EvidenceFaults::ignoreReboot, PKT_REBOOT, "ignores_reboot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CamsimOptions options = Cameras(3);
        options.evidenceFaults.*c.list = {1};
        Start(options);
        m_uploadFinished = true;
        const SimClock::time_point changed = kStart + seconds(5);
        Request(1, PKT_IP_CHANGE, changed, [](SearchPacket& q) {
            q.setAddress(Ipv4Field::kNewIpAddress, {127, 0, 77, 7});
        });
        const SimClock::time_point ignored = kStart + seconds(10);
        Request(1, c.op, ignored);
        Request(2, c.op, ignored);

        const auto answers = Search(ignored + milliseconds(1500));
        ASSERT_TRUE(answers[1].has_value()) << "went silent";
        EXPECT_FALSE(answers[2].has_value()) << "a camera without the fault acts";
        const SearchPacket& same = answers[1]->packet;
        EXPECT_EQ(same.runTime(), StartRunTime(1) + 11) << "its run time counts on";
        EXPECT_EQ(same.ipAddress(), (Ipv4Address{127, 0, 77, 7}));
        EXPECT_EQ(same.firmwareVersion(), m_cameras[1].record.firmwareVersion());
        EXPECT_EQ(m_rebootHandlerCalls, c.op == PKT_REBOOT ? 1 : 0) << "only camera 2 rebooted";

        std::vector<nlohmann::json> refusals;
        for (const nlohmann::json& line : Logged("apply")) {
            if (line.contains("refused")) {
                refusals.push_back(line);
            }
        }
        ASSERT_EQ(refusals.size(), 1U);
        EXPECT_EQ(refusals[0].at("refused"), c.refused);
        EXPECT_EQ(refusals[0].at("mac"), FormatMacText(m_cameras[1].record.macAddress()));
        EXPECT_EQ(refusals[0].at("ip"), "127.0.77.7");
        EXPECT_FALSE(refusals[0].contains("back_at_ms"));
        for (const nlohmann::json& line : Logged("firmware")) {
            EXPECT_NE(line.at("mac"), FormatMacText(m_cameras[1].record.macAddress()));
        }
    }
}

TEST_F(SimulatorOnAClock, NoRunTimeCamerasSendTheShortAnswer) {
    CamsimOptions options = Cameras(5);
    options.evidenceFaults.noRunTime = {1, 3};
    options.shortEvery = 5;  // and the fifth by the count
    Start(options);
    const auto answers = Search(kStart + seconds(30));
    const std::size_t expected[] = {kPacketSize, kShortPacketSize, kPacketSize, kShortPacketSize,
                                    kShortPacketSize};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(answers[i].has_value()) << i;
        EXPECT_EQ(answers[i]->length, expected[i]) << i;
        if (expected[i] == kPacketSize) {
            EXPECT_EQ(answers[i]->packet.runTime(), StartRunTime(i) + 30) << i;
        }
    }
}

TEST(CamsimScope, AnswersSearchesFromItsScopeOnly) {
    const struct {
        Ipv4Address requester;
        bool testNetwork;
        bool answered;
    } cases[] = {
        {{127, 0, 0, 1}, false, true},
        {{127, 0, 0, 1}, true, true},
        {{198, 18, 0, 1}, false, false},
        {{198, 18, 0, 1}, true, true},
        {{169, 254, 10, 1}, false, false},
        {{169, 254, 10, 1}, true, true},
        // Outside every block even in a test network.
        {{10, 0, 0, 1}, true, false},
        {{198, 20, 0, 1}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatDottedAddress(c.requester) + (c.testNetwork ? " in" : " outside") +
                     " a test network");
        const CamsimOptions options = Cameras(3);
        std::vector<SimCamera> cameras;
        ASSERT_FALSE(GenerateCameras(options, cameras).has_value());
        EventLog log;  // unopened: takes the lines and keeps none
        CameraSimulator simulator(cameras, options, log, kStart, AddressScope{c.testNetwork});
        ReceivedDatagram datagram;
        const SearchPacket request = SearchPacket::MakeSearchRequest(7);
        std::copy(request.bytes().begin(), request.bytes().end(), datagram.bytes.begin());
        datagram.length = kPacketSize;
        datagram.from = c.requester;
        datagram.to = {239, 255, 255, 250};
        simulator.OnDatagram(datagram, kStart);
        RecordingSender sender;
        simulator.SendDue(sender, kStart);

        EXPECT_EQ(sender.sent.size(), c.answered ? cameras.size() : 0U);
        for (const RecordingSender::Sent& sent : sender.sent) {
            EXPECT_EQ(sent.to, c.requester);
        }
        EXPECT_EQ(simulator.stats().foreignRequests, c.answered ? 0U : 1U);
    }
}

TEST_F(SimulatorOnAClock, AMacFloodSendsItsRateEachAnswerWithANewMacFromTheFirstCamera) {
    CamsimOptions options;
    options.count = 2;
    options.floodPerSecond = 1000;
    Start(options);
    RecordingSender idle;
    m_simulator->SendDue(idle, kStart + seconds(1));
    EXPECT_TRUE(idle.sent.empty()) << "no flood before a search";

    Receive(SearchPacket::MakeSearchRequest(7), kStart + seconds(1));
    std::set<std::uint64_t> macs;
    std::size_t flooded = 0;
    for (int ms = 0; ms <= 50; ms += 10) {
        RecordingSender sender;
        m_simulator->SendDue(sender, kStart + seconds(1) + milliseconds(ms));
        for (const RecordingSender::Sent& sent : sender.sent) {
            if (std::find(m_macs.begin(), m_macs.end(), sent.packet.macAddress()) != m_macs.end()) {
                continue;  // the cameras' own answers
            }
            ++flooded;
            EXPECT_EQ(sent.from, m_cameras[0].address);
            EXPECT_EQ(sent.to, (Ipv4Address{127, 0, 0, 1}));
            EXPECT_EQ(sent.packet.tag(), 7U);
            EXPECT_TRUE(sent.packet.isValidAnswer());
            macs.insert(MacKey(sent.packet.macAddress()));
        }
    }
    EXPECT_EQ(flooded, 50U) << "1000 a second for 50 ms";
    EXPECT_EQ(macs.size(), flooded) << "each with a MAC of its own";
    EXPECT_EQ(m_simulator->stats().floodAnswers, 50U);
}

}  // namespace
}  // namespace velmora::camsim
