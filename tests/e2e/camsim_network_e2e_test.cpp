// velmora-camsim in the namespaces of scripts/test-network: cameras behind two
// switches, one on both, Auto-IP ones on a card of their own; and the refusal
// to leave loopback beside a link that is not virtual.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "protocol/address_text.h"
#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"
#include "test_network.h"

namespace velmora::e2e {
namespace {

// Checks the camera simulator inside separate network namespaces, where the card a datagram uses
// matters. The simulators start in the namespaces of the switches, and a hand-made search then
// runs from the PC's namespace, one card at a time. Every answer is matched by source address,
// arrival card and tag, and the simulators' own counters, read when they stop, must agree with
// what was sent. The second test sends no search; it checks in which namespaces the simulator
// agrees to start, with a vxlan link as the obstacle.
struct Answer {
    std::string from;
    std::uint16_t fromPort = 0;
    int card = 0;  // the index of the card it came in on
    // Empty when the received bytes do not parse as a packet; the answer is still recorded, so the
    // test can report who sent it.
    std::optional<SearchPacket> packet;
};

// The program's part played by hand from the PC of the test network: its
// sockets are made by a thread that entered the PC's namespace, and stay
// there, while this thread stays where it is.
class PcSearch final {
  public:
    // setns moves just the calling thread, hence the short-lived one. Joining it at once keeps the
    // captured references valid and ensures that the members are filled before anyone reads them.
    // Failures are left in error(), to be checked before anything else is used.
    explicit PcSearch(const std::string& ns) {
        std::thread([this, &ns] { OpenInside(ns); }).join();
    }
    const std::string& error() const { return m_error; }
    // Returns 0 for an unknown card, which is also what the lookup stored if the card did not
    // exist; real interface indexes start at 1.
    int cardIndex(const std::string& card) const {
        const auto found = m_cards.find(card);
        return found == m_cards.end() ? 0 : found->second;
    }
    // Throws for a card that is not in the list read by OpenInside.
    unsigned flagsOf(const std::string& card) const { return m_flags.at(card); }

    void SendRequest(const std::string& card, std::uint32_t tag) const {
        ip_mreqn on{};
        // The card is chosen by its index, looked up earlier inside the namespace. Looking up the
        // name here would search the namespace of the calling thread instead.
        on.imr_ifindex = cardIndex(card);
        setsockopt(m_requests.get(), IPPROTO_IP, IP_MULTICAST_IF, &on, sizeof on);
        sockaddr_in group{};
        group.sin_family = AF_INET;
        group.sin_port = htons(59163);
        inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
        const SearchPacket request = SearchPacket::MakeSearchRequest(tag);
        ::sendto(m_requests.get(), request.bytes().data(), kPacketSize, 0,
                 reinterpret_cast<const sockaddr*>(&group), sizeof group);
    }

    // Every answer within the wait; anything beyond the expected count shows
    // up within the extra wait after it.
    std::vector<Answer> Collect(std::size_t expected) const {
        std::vector<Answer> answers;
        int waitMs = 3000;
        while (true) {
            pollfd wait{m_answers.get(), POLLIN, 0};
            // With four expected, each of the first four answers may take up to 3000 ms; from then
            // on every further wait is 300 ms. If nothing is expected, the short wait applies from
            // the start.
            if (::poll(&wait, 1, answers.size() >= expected ? 300 : waitMs) <= 0) {
                return answers;
            }
            std::array<std::uint8_t, 512> buffer{};
            sockaddr_in from{};
            // Room for one control message carrying the packet information, with the header and
            // padding the kernel's layout asks for.
            std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
            iovec vector{buffer.data(), buffer.size()};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &vector;
            message.msg_iovlen = 1;
            message.msg_control = control.data();
            message.msg_controllen = control.size();
            // recvmsg rather than recvfrom, because the arrival card comes only as a control
            // message beside the data.
            const ssize_t n = ::recvmsg(m_answers.get(), &message, 0);
            if (n < 0) {
                return answers;
            }
            Answer& answer = answers.emplace_back();
            Ipv4Address address;
            std::memcpy(address.data(), &from.sin_addr.s_addr, address.size());
            answer.from = FormatDottedAddress(address);
            answer.fromPort = ntohs(from.sin_port);
            answer.packet = SearchPacket::FromDatagram(
                std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
            // If no such control message is present, card stays 0 and cannot match a real card's
            // index.
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info{};
                    // Copied out rather than read through a cast pointer, since the data of a
                    // control message is not guaranteed to be aligned for the struct.
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    answer.card = info.ipi_ifindex;
                }
            }
        }
    }

  private:
    // The order matters: a socket belongs to the network namespace its thread was in when it was
    // created, so entering comes first. The sockets then keep working in that namespace after the
    // thread has ended.
    void OpenInside(const std::string& ns) {
        // Named namespaces are kept as files in this directory. The descriptor is needed just for
        // the switch; closing it afterwards does not move the thread back.
        const UniqueFd place(::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC));
        if (!place.valid() || ::setns(place.get(), CLONE_NEWNET) != 0) {
            m_error = "cannot enter " + ns + ": " + std::strerror(errno);
            return;
        }
        m_answers = UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        m_requests = UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        // Switched on before the bind, so that the very first datagram already carries the card it
        // arrived on.
        setsockopt(m_answers.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(59164);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(m_answers.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
            m_error = std::string("cannot bind the answer port: ") + std::strerror(errno);
            return;
        }
        // Names and flags are read here because they mean something only inside this namespace;
        // the outer thread uses the stored copies.
        for (const char* card : {"card-a", "card-b", "card-ll", "vpn0"}) {
            m_cards[card] = static_cast<int>(if_nametoindex(card));
            ifreq request{};
            // Copying one byte less than the field holds leaves its last byte at zero, so the name
            // stays terminated.
            std::strncpy(request.ifr_name, card, sizeof request.ifr_name - 1);
            ioctl(m_requests.get(), SIOCGIFFLAGS, &request);
            // The field is a signed short. Going through the unsigned type keeps a set top bit
            // from spreading: 0x8001 stays 0x8001 instead of becoming 0xFFFF8001.
            m_flags[card] = static_cast<unsigned short>(request.ifr_flags);
        }
    }

    UniqueFd m_answers;
    UniqueFd m_requests;
    std::map<std::string, int> m_cards;
    std::map<std::string, unsigned> m_flags;
    std::string m_error;
};

class CamsimTestNetwork : public TestNetworkTest {
  protected:
    const std::string m_prefix = prefix("camsim");
};

TEST_F(CamsimTestNetwork, EachCardFindsTheCamerasOfItsSwitches) {
    const TestNetwork network(m_prefix);
    ASSERT_EQ(network.up().exitCode, 0) << network.up().err.toStdString();

    NamespaceCamsim switchA(network.ns("a"), Strings({"--interface", "sw", "--first-ip",
                                                      "198.18.32.1", "--count", "3"}));
    NamespaceCamsim switchB(network.ns("b"), Strings({"--interface", "sw", "--first-ip",
                                                      "198.18.96.1", "--count", "2"}));
    NamespaceCamsim both(network.ns("ab"), Strings({"--interface", "to-a", "--interface", "to-b",
                                                    "--first-ip", "198.18.1.1", "--count", "1"}));
    NamespaceCamsim autoIp(network.ns("ll"), Strings({"--interface", "port-pc", "--first-ip",
                                                      "169.254.20.1", "--count", "2"}));
    // All of them must be up before the first request, because a request is sent only once for
    // each card.
    for (const NamespaceCamsim* camsim : {&switchA, &switchB, &both, &autoIp}) {
        ASSERT_TRUE(camsim->ready()) << camsim->startError();
    }
    const PcSearch pc(network.ns("pc"));
    ASSERT_EQ(pc.error(), "");
    // The card the product must leave out: point-to-point, though multicast.
    const unsigned vpn = pc.flagsOf("vpn0");
    EXPECT_TRUE((vpn & IFF_POINTOPOINT) != 0 && (vpn & IFF_MULTICAST) != 0 && (vpn & IFF_UP) != 0)
        << std::hex << vpn;

    const struct {
        std::string card;
        std::set<std::string> cameras;
    } cases[] = {
        {"card-a",
         std::set<std::string>({"198.18.32.1", "198.18.32.2", "198.18.32.3", "198.18.1.1"})},
        {"card-b", std::set<std::string>({"198.18.96.1", "198.18.96.2", "198.18.1.1"})},
        {"card-ll", std::set<std::string>({"169.254.20.1", "169.254.20.2"})},
    };
    // Every card gets a tag of its own, 0x51000001 to 0x51000003, so a late answer to an earlier
    // request fails the tag check and is not mistaken for a current one.
    std::uint32_t tag = 0x51000000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        // A zero index would leave the choice of card to the kernel, and would also equal the card
        // of an answer that came without packet information.
        ASSERT_NE(pc.cardIndex(c.card), 0);
        pc.SendRequest(c.card, ++tag);
        std::set<std::string> answered;
        for (const Answer& answer : pc.Collect(c.cameras.size())) {
            SCOPED_TRACE(answer.from);
            // The insert reports false for an address already in the set, which is how a second
            // answer to the same request is noticed.
            EXPECT_TRUE(answered.insert(answer.from).second) << "answered twice";
            EXPECT_EQ(answer.card, pc.cardIndex(c.card)) << "came in on another card";
            EXPECT_EQ(answer.fromPort, 59163);
            ASSERT_TRUE(answer.packet.has_value());
            EXPECT_TRUE(answer.packet->isValidAnswer());
            EXPECT_EQ(answer.packet->tag(), tag);
            EXPECT_EQ(FormatDottedAddress(answer.packet->ipAddress()), answer.from);
        }
        // Equality catches both a camera that stayed silent and one that answered from behind
        // another switch.
        EXPECT_EQ(answered, c.cameras);
    }

    // Each heard the requests of its switch's card only; the camera on both
    // switches those of both cards.
    const struct {
        const char* name;
        NamespaceCamsim* camsim;
        int searches;
    } heard[] = {{"a", &switchA, 1}, {"b", &switchB, 1}, {"ab", &both, 2}, {"ll", &autoIp, 1}};
    // Stopping comes after all three searches, as the counters are read from the stopped program's
    // output. The one on both switches shows 2, from card-a and card-b; the others show 1.
    for (const auto& h : heard) {
        SCOPED_TRACE(h.name);
        const ProgramResult stopped = h.camsim->Stop();
        EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
        const QJsonObject stats = Camsim::StatsOf(stopped);
        EXPECT_EQ(stats.value(QStringLiteral("searches")).toInt(), h.searches);
        EXPECT_EQ(stats.value(QStringLiteral("sends_refused")).toInt(-1), 0);
        // As with the refused sends, the default of -1 turns a missing counter into a failure.
        EXPECT_EQ(stats.value(QStringLiteral("foreign_requests")).toInt(-1), 0);
    }
}

// The rule is tried from both sides: beside a vxlan link the simulator must refuse addresses or
// interfaces beyond loopback, yet still run with its default addresses; among bridge, veth and tun
// links it must start.
TEST_F(CamsimTestNetwork, LeavesLoopbackOnlyWhereEveryLinkIsVirtual) {
    const TestNetwork network(m_prefix);
    ASSERT_EQ(network.up().exitCode, 0) << network.up().err.toStdString();
    // A tunnel to nowhere (no remote, never up) stands for a link to a real network.
    const ScopedNamespace tunnel(m_prefix + "-vx");
    ASSERT_EQ(tunnel.added().exitCode, 0) << tunnel.added().err.toStdString();
    const ProgramResult vxlan = Ip(Strings({"-n", tunnel.name(), "link", "add", "vx0", "type",
                                            "vxlan", "id", "42", "dstport", "4789"}));
    // The refusals cannot be provoked without this link, so the test is skipped and not failed
    // where the kernel cannot make one.
    if (vxlan.exitCode != 0) {
        GTEST_SKIP() << "this kernel makes no vxlan link: " << vxlan.err.toStdString();
    }

    const std::string kBeyond =
        "link 'vx0' is not virtual (kind vxlan): simulated cameras take addresses beyond "
        "loopback only in a network of virtual links";
    const struct {
        std::string ns;
        QStringList arguments;
        std::string refusal;  // empty: it starts
    } cases[] = {
        {tunnel.name(), Strings({"--count", "3", "--first-ip", "198.18.32.1"}), kBeyond},
        {tunnel.name(), Strings({"--count", "3", "--first-ip", "169.254.20.1"}),
         "link 'vx0' is not virtual (kind vxlan)"},
        {tunnel.name(), Strings({"--count", "3", "--interface", "vx0"}),
         "link 'vx0' is not virtual (kind vxlan): simulated cameras join an interface other "
         "than loopback ('vx0')"},
        // Loopback cameras stay welcome beside it.
        {tunnel.name(), Strings({"--count", "3"}), ""},
        // Bridge and veths; veths and a tun card.
        {network.ns("a"),
         Strings({"--count", "3", "--interface", "sw", "--first-ip", "198.18.32.1"}), ""},
        {network.ns("pc"),
         Strings({"--count", "1", "--interface", "card-a", "--first-ip", "198.18.0.1"}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ns + " " + c.arguments.join(QLatin1Char(' ')).toStdString());
        // A refused simulator ends by itself, so it is run to completion and its exit code and
        // error output are examined. One that should start keeps running, so it takes the other
        // path, where it is awaited and then stopped.
        if (!c.refusal.empty()) {
            const ProgramResult refused = Ip(CamsimIn(c.ns, c.arguments));
            EXPECT_EQ(refused.exitCode, 2);
            EXPECT_TRUE(refused.err.contains(c.refusal.c_str())) << refused.err.toStdString();
            EXPECT_FALSE(refused.out.contains("ready"));
            continue;
        }
        // Lives for one turn of the loop, so each simulator is stopped before the next case
        // starts.
        NamespaceCamsim camsim(c.ns, c.arguments);
        ASSERT_TRUE(camsim.ready()) << camsim.startError();
        EXPECT_EQ(camsim.Stop().exitCode, 0);
    }
}

}  // namespace
}  // namespace velmora::e2e
