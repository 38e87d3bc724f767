#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "camsim/camera_set.h"
#include "camsim/event_log.h"

namespace velmora::camsim {
namespace {

TEST(CamsimEventLog, AnyVersionBytesMakeAValidLineThatNamesThem) {
    struct Case {
        std::string bytes;
        std::u8string expected;  // what a JSON reader gets back
    };
    const Case cases[] = {
        {"V1.2.3", u8"V1.2.3"},
        {std::string("a\"b\\c", 5), u8"a\"b\\c"},
        {std::string("\x01\n\x1f", 3), u8"\u0001\n\u001f"},
        {std::string("\x7f\x80\xe9\xff", 4), u8"\u007f\u0080\u00e9\u00ff"},
    };
    for (const Case& c : cases) {
        SimCamera camera;
        camera.record = SearchPacket::MakeSearchRequest(0);
        camera.record.setFirmwareVersion(c.bytes);
        const std::string line = DescribeCamera(camera);
        for (const char ch : line) {
            EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << "escaped to ASCII: " << line;
        }
        const auto json = nlohmann::json::parse(line);
        const std::string version = json.at("version");
        EXPECT_EQ(version, std::string(c.expected.begin(), c.expected.end())) << line;
    }
}

TEST(CamsimEventLog, LinesFromManyThreadsArriveWhole) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "camsim-event-log.jsonl";
    {
        std::ofstream stale(path);
        stale << "left from an earlier run\n";
    }
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    {
        EventLog log;
        ASSERT_FALSE(log.Open(path.string()).has_value());
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&log, t] {
                const std::string padding(300, 'x');
                for (int i = 0; i < kLines; ++i) {
                    nlohmann::json line{{"thread", t}, {"i", i}, {"padding", padding}};
                    EXPECT_TRUE(log.Write(line.dump()));
                }
            });
        }
        for (std::thread& writer : writers) {
            writer.join();
        }
    }
    std::ifstream in(path);
    std::map<int, int> nextByThread;
    std::string text;
    int count = 0;
    while (std::getline(in, text)) {
        const auto line = nlohmann::json::parse(text);  // throws on a torn line
        const int thread = line.at("thread");
        EXPECT_EQ(line.at("i").get<int>(), nextByThread[thread]++) << "in order per thread";
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines) << "the file starts afresh and loses no line";
    std::filesystem::remove(path);
}

TEST(CamsimEventLog, AnUnopenedLogTakesLinesAndAFileItCannotMakeIsAnError) {
    EventLog log;
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(log.Write("{}"));
    const auto error = log.Open("/nonexistent-folder/camsim.jsonl");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("/nonexistent-folder/camsim.jsonl"), std::string::npos) << *error;
}

}  // namespace
}  // namespace velmora::camsim
