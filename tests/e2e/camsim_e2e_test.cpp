// velmora-camsim on its own: what the simulated cameras send, and what they refuse.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include <QSet>
#include <QTemporaryDir>

#include "e2e_fixture.h"
#include "protocol/address_text.h"
#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"

namespace velmora::e2e {
namespace {

// Runs the camera simulator as a separate process and judges it from outside, by its datagrams,
// exit codes, JSON statistics and logs. The expected cameras come from a list generated with the
// same options that start the simulator. One test searches by hand: bind the answer port, start
// the simulator, wait until it is ready, send a request, collect the answers. Another lets the
// command line program search across two simulators. The rest compare generated lists by seed, or
// pass bad options that must end the program with code 2.
struct Answer {
    std::vector<std::uint8_t> bytes;
    std::string from;
    std::uint16_t fromPort = 0;
};

// Plays the program's part by hand: one search request from 127.0.0.1, then
// every answer that reaches port 59164 within the wait.
class HandSearch final {
  public:
    // A failed bind does not throw; it is kept for bound(), which a test has to check before it
    // trusts an empty result from Collect.
    HandSearch() {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(59164);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        m_bound = ::bind(m_answers.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
    }
    bool bound() const { return m_bound; }

    // The request leaves from a socket with no fixed port, while answers are awaited on 59164, so
    // a simulator that replied to the sender's port would go unheard here.
    void SendRequest(std::uint32_t tag) const {
        const in_addr loopback{htonl(INADDR_LOOPBACK)};
        // Without this the kernel picks the outgoing interface for the multicast group from its
        // routes, which may well not be loopback.
        setsockopt(m_requests.get(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
        sockaddr_in group{};
        group.sin_family = AF_INET;
        group.sin_port = htons(59163);
        inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
        const SearchPacket request = SearchPacket::MakeSearchRequest(tag);
        ::sendto(m_requests.get(), request.bytes().data(), kPacketSize, 0,
                 reinterpret_cast<const sockaddr*>(&group), sizeof group);
    }

    // The wait restarts with each datagram, so 3000 ms bounds the gap between answers, not the
    // whole call. With 12 expected, the twelfth answer lowers the wait to 300 ms; a thirteenth
    // arriving in that time is still returned, which lets the caller notice it.
    std::vector<Answer> Collect(std::size_t expected) const {
        std::vector<Answer> answers;
        // Anything beyond the expected count shows up within the extra wait.
        int waitMs = 3000;
        while (true) {
            pollfd wait{m_answers.get(), POLLIN, 0};
            // Zero means the wait ran out and a negative value means poll failed; both end the
            // collection with whatever has arrived so far.
            if (::poll(&wait, 1, waitMs) <= 0) {
                return answers;
            }
            std::array<std::uint8_t, 512> buffer{};
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(m_answers.get(), buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) {
                return answers;
            }
            Ipv4Address address;
            std::memcpy(address.data(), &from.sin_addr.s_addr, address.size());
            // Only the n received bytes are kept, not the whole buffer, because the test tells
            // short packets from full ones by this size.
            answers.push_back({{buffer.begin(), buffer.begin() + n},
                               FormatDottedAddress(address),
                               ntohs(from.sin_port)});
            if (answers.size() >= expected) {
                waitMs = 300;
            }
        }
    }

  private:
    UniqueFd m_answers{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    UniqueFd m_requests{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    bool m_bound = false;
};

using CamsimTest = E2eTest;

QStringList Arguments(std::initializer_list<const char*> arguments) {
    QStringList list;
    for (const char* argument : arguments) {
        list << QString::fromUtf8(argument);
    }
    return list;
}

TEST_F(CamsimTest, EachCameraAnswersFromItsOwnAddress) {
    // Starting near the end of a /24 crosses the .255 and .0 addresses no camera may take.
    const QStringList options =
        Arguments({"--count", "12", "--first-ip", "127.0.10.250", "--short-every", "4"});
    const auto cameras = GeneratedCameras(options);
    ASSERT_EQ(cameras.size(), 12U);
    std::map<std::string, QJsonObject> byAddress;
    for (const QJsonObject& camera : cameras) {
        // emplace keeps the first entry for a key, so a repeated address leaves the map smaller
        // than 12 and the next check reports it.
        byAddress.emplace(camera.value(QStringLiteral("ip")).toString().toStdString(), camera);
    }
    ASSERT_EQ(byAddress.size(), 12U) << "addresses repeat";
    EXPECT_EQ(cameras.front().value(QStringLiteral("ip")).toString(),
              QStringLiteral("127.0.10.250"));
    EXPECT_EQ(byAddress.count("127.0.10.255"), 0U);
    EXPECT_EQ(byAddress.count("127.0.11.0"), 0U);
    EXPECT_EQ(cameras.back().value(QStringLiteral("ip")).toString(), QStringLiteral("127.0.11.7"));

    // Bound before the request goes out, so that even the fastest answer is queued by the kernel
    // instead of being dropped for want of a listener.
    HandSearch search;
    ASSERT_TRUE(search.bound());
    Camsim camsim(options);
    // The request is sent once and not repeated. Sent before the simulator listens, it would be
    // lost and Collect would come back empty.
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
    // The tag has four different bytes, so an echo with its bytes in another order would not
    // compare equal.
    search.SendRequest(0x01020304);
    const std::vector<Answer> answers = search.Collect(cameras.size());

    QSet<QString> answered;
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.from);
        const auto camera = byAddress.find(answer.from);
        // An ASSERT, not an EXPECT, since the iterator is dereferenced a few lines below.
        ASSERT_NE(camera, byAddress.end()) << "an answer from no camera's address";
        answered.insert(QString::fromStdString(answer.from));
        EXPECT_EQ(answer.fromPort, 59163);
        const bool isShort = camera->second.value(QStringLiteral("short")).toBool();
        EXPECT_EQ(answer.bytes.size(), isShort ? kShortPacketSize : kPacketSize);
        const auto packet = SearchPacket::FromDatagram(answer.bytes);
        ASSERT_TRUE(packet.has_value());
        EXPECT_TRUE(packet->isValidAnswer());
        EXPECT_EQ(packet->tag(), 0x01020304U) << "the request's tag is echoed";
        // The address inside the packet has to agree with the one the datagram came from.
        EXPECT_EQ(FormatDottedAddress(packet->ipAddress()), answer.from);
    }
    EXPECT_EQ(answers.size(), cameras.size()) << "one answer per camera and request";
    // Needed beside the count of answers: if one camera answered twice and another stayed silent,
    // there would still be 12 answers but only 11 addresses.
    EXPECT_EQ(answered.size(), static_cast<qsizetype>(cameras.size()));

    // SIGINT ends it as cleanly as SIGTERM.
    const ProgramResult stopped = camsim.Stop(SIGINT);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    EXPECT_FALSE(stopped.crashed);
    // One request was sent, so the counter is 1 although 12 cameras answered it.
    EXPECT_EQ(Camsim::StatsOf(stopped).value(QStringLiteral("searches")).toInt(), 1);
}

TEST_F(CamsimTest, TwoSimulatorsOnDistinctRangesAreFoundTogether) {
    // The same seed in both: only their address ranges tell their cameras apart.
    const QStringList firstOptions =
        Arguments({"--count", "6", "--first-ip", "127.0.20.1", "--jitter-ms", "20"});
    const QStringList secondOptions =
        Arguments({"--count", "5", "--first-ip", "127.0.30.1", "--jitter-ms", "20"});
    std::vector<QJsonObject> cameras = GeneratedCameras(firstOptions);
    const auto second = GeneratedCameras(secondOptions);
    ASSERT_EQ(cameras.size(), 6U);
    ASSERT_EQ(second.size(), 5U);
    cameras.insert(cameras.end(), second.begin(), second.end());
    // Keyed by MAC, so a MAC used by both simulators would leave fewer than the 6 + 5 = 11 entries
    // the assertion below asks for.
    std::map<QString, QString> ipByMac;
    for (const QJsonObject& camera : cameras) {
        ipByMac.emplace(Text(camera, "mac"), Text(camera, "ip"));
    }
    ASSERT_EQ(ipByMac.size(), cameras.size()) << "the two simulators share a MAC";

    QTemporaryDir dir;
    const QString firstLog = dir.filePath(QStringLiteral("first.jsonl"));
    const QString secondLog = dir.filePath(QStringLiteral("second.jsonl"));
    // Each simulator writes a log of its own, so the requests it heard can be counted separately
    // at the end.
    Camsim first(firstOptions + QStringList{QStringLiteral("--log"), firstLog});
    ASSERT_TRUE(first.ready()) << first.startError().toStdString();
    Camsim other(secondOptions + QStringList{QStringLiteral("--log"), secondLog});
    ASSERT_TRUE(other.ready()) << "a second simulator binds the request port too: "
                               << other.startError().toStdString();

    const ProgramResult cli =
        RunProgram(ProgramPath("velmora-cli"),
                   Arguments({"search", "--interface", "lo", "--requests", "2", "--interval-ms",
                              "150", "--grace-ms", "600", "--format", "json"}));
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    const QJsonArray rows = OnlyList(cli.out, "cameras");
    std::map<QString, QString> listed;
    for (const auto& value : rows) {
        const QJsonObject row = value.toObject();
        listed.emplace(Text(row, "mac"), Text(row, "ip"));
    }
    // Comparing whole maps catches a missing camera, a foreign one and a wrong address alike,
    // whatever the order of the rows.
    EXPECT_EQ(listed, ipByMac) << cli.out.toStdString();

    // Each simulator heard both requests itself.
    for (Camsim* camsim : {&first, &other}) {
        const ProgramResult stopped = camsim->Stop(SIGTERM);
        EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
        const QJsonObject stats = Camsim::StatsOf(stopped);
        EXPECT_EQ(stats.value(QStringLiteral("searches")).toInt(), 2);
        // The default of -1 makes a missing statistic fail; with the usual default of 0 it would
        // pass as no refusals.
        EXPECT_EQ(stats.value(QStringLiteral("sends_refused")).toInt(-1), 0);
    }
    for (const QString& log : {firstLog, secondLog}) {
        int searches = 0;
        for (const QJsonObject& line : ReadJsonLines(log)) {
            // A line without this field reads as 0 and is not counted.
            searches += line.value(QStringLiteral("op")).toInt() == 14 ? 1 : 0;
        }
        EXPECT_EQ(searches, 2) << log.toStdString();
    }
}

// The seed alone has to decide the cameras: equal seeds give equal lists, and a shorter list is
// the beginning of a longer one.
TEST_F(CamsimTest, TheSameSeedMakesTheSameCameras) {
    const auto first = GeneratedCameras(Arguments({"--count", "20", "--seed", "7"}));
    const auto again = GeneratedCameras(Arguments({"--count", "20", "--seed", "7"}));
    const auto fewer = GeneratedCameras(Arguments({"--count", "10", "--seed", "7"}));
    const auto other = GeneratedCameras(Arguments({"--count", "20", "--seed", "8"}));
    ASSERT_EQ(first.size(), 20U);
    EXPECT_EQ(first, again);
    // A larger count adds cameras but changes none of the first ones.
    EXPECT_TRUE(std::equal(fewer.begin(), fewer.end(), first.begin()));
    // Checked before the comparison below, because lists of different length would differ even if
    // the seed had no effect.
    ASSERT_EQ(other.size(), 20U);
    EXPECT_NE(first, other);

    QSet<QString> macs;
    for (const QJsonObject& camera : first) {
        macs.insert(camera.value(QStringLiteral("mac")).toString());
        EXPECT_TRUE(
            camera.value(QStringLiteral("ip")).toString().startsWith(QStringLiteral("127.")));
    }
    EXPECT_EQ(macs.size(), 20);
}

// One row of the refusal table. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores; the message is a fragment looked for in the error
// output.
struct BadArguments {
    const char* name;
    std::vector<const char*> arguments;
    const char* message;

    // GoogleTest finds this by argument type and uses it to show the parameter. The ZeroCount row
    // prints as [ --count 0 ] and an empty list as [ ].
    friend void PrintTo(const BadArguments& bad, std::ostream* out) {
        *out << '[';
        for (const char* argument : bad.arguments) {
            *out << ' ' << argument;
        }
        *out << " ]";
    }
};

class CamsimRefuses : public E2eTest, public testing::WithParamInterface<BadArguments> {};

TEST_P(CamsimRefuses, WithAClearMessageAndExitCode2) {
    QStringList arguments;
    for (const char* argument : GetParam().arguments) {
        arguments << QString::fromUtf8(argument);
    }
    const ProgramResult result = RunProgram(ProgramPath("velmora-camsim"), arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(GetParam().message)) << result.err.toStdString();
    // Bad options have to be refused before the simulator announces itself, or a caller waiting
    // for that word would take it as started.
    EXPECT_FALSE(result.out.contains("ready"));
}

INSTANTIATE_TEST_SUITE_P(
    BadArgumentTable, CamsimRefuses,
    testing::Values(
        BadArguments{"NoCount", {}, "--count is required"},
        BadArguments{"ZeroCount", {"--count", "0"}, "--count takes a whole number from 1"},
        BadArguments{"CountNotANumber", {"--count", "12x"}, "--count takes a whole number from 1"},
        BadArguments{"FirstIpOffLoopback",
                     {"--count", "5", "--first-ip", "10.0.0.1"},
                     "must lie in 127.0.0.0/8"},
        BadArguments{"FirstIpMalformed",
                     {"--count", "5", "--first-ip", "127.0.0"},
                     "--first-ip takes a dotted address"},
        BadArguments{"CamerasBeyondLoopback",
                     {"--count", "300", "--first-ip", "127.255.255.200"},
                     "would leave 127.0.0.0/8"},
        BadArguments{"UnknownInterface",
                     {"--count", "5", "--interface", "nosuch0"},
                     "no interface named 'nosuch0'"},
        BadArguments{"NegativeJitter",
                     {"--count", "5", "--jitter-ms", "-1"},
                     "--jitter-ms takes a whole number"},
        BadArguments{"MissingValue", {"--count", "5", "--seed"}, "--seed needs a value"},
        BadArguments{"UnknownOption", {"--count", "5", "--loud"}, "unknown option '--loud'"}),
    [](const testing::TestParamInfo<BadArguments>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace velmora::e2e
