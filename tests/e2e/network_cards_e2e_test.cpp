// velmora-cli on a PC with several network cards (scripts/test-network): every
// card a camera may be behind is searched, each camera is listed once with the
// card it answered on, and requests to a camera go out of that card only.
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <QJsonArray>
#include <QTemporaryDir>

#include "protocol/search_packet.h"
#include "test_network.h"

namespace velmora::e2e {
namespace {

// Where each switch's cameras are, and the card of this PC they are behind.
struct Switch {
    // Serves as the namespace name given to the test network, as the log's file name and as the
    // key of the simulator map, so it must be unique in the table.
    const char* part;
    // Used both to print the cameras and to run them, so that the expected MACs are those of the
    // running simulator.
    QStringList arguments;
    QString card;  // empty: on two cards
};

const Switch kSwitches[] = {
    {"a", Strings({"--interface", "sw", "--first-ip", "198.18.32.1", "--count", "3"}),
     QStringLiteral("card-a")},
    {"b", Strings({"--interface", "sw", "--first-ip", "198.18.96.1", "--count", "3"}),
     QStringLiteral("card-b")},
    {"ab",
     Strings({"--interface", "to-a", "--interface", "to-b", "--first-ip", "198.18.1.1", "--count",
              "1"}),
     QString()},
    {"ll", Strings({"--interface", "port-pc", "--first-ip", "169.254.20.1", "--count", "2"}),
     QStringLiteral("card-ll")},
};

// Added to every velmora-cli call in these tests to keep the searches short.
const QStringList kQuick =
    Strings({"--requests", "4", "--interval-ms", "100", "--grace-ms", "1000"});

// A set drops order and repeats; where order matters, the test reads the array itself.
QSet<QString> Names(const QJsonArray& array) {
    QSet<QString> names;
    for (const QJsonValue& value : array) {
        names.insert(value.toString());
    }
    return names;
}

// Builds the network, then one simulator on each switch, and records for each MAC where it should
// be found, so that the tests compare the command's output with that record.
class NetworkCards : public TestNetworkTest {
  protected:
    void SetUp() override {
        TestNetworkTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before the network is built.
        if (IsSkipped()) {
            return;
        }
        network.emplace(prefix("cards"));
        ASSERT_EQ(network->up().exitCode, 0) << network->up().err.toStdString();
        ASSERT_TRUE(logs.isValid());
        for (const Switch& at : kSwitches) {
            for (const QJsonObject& camera : GeneratedCameras(at.arguments)) {
                // Keys are upper case because the tests look up the MACs of velmora-cli's rows
                // unchanged.
                cardOf[Text(camera, "mac").toUpper()] = at.card;
                switchOf[Text(camera, "mac").toUpper()] = at.part;
            }
            // The simulator is stored before its readiness is checked, so the map owns it even
            // when the assertion leaves SetUp.
            auto& camsim = cameras[at.part];
            camsim = std::make_unique<NamespaceCamsim>(
                network->ns(at.part),
                at.arguments + QStringList{QStringLiteral("--log"), LogOf(at.part)});
            ASSERT_TRUE(camsim->ready()) << camsim->startError();
        }
        // Nine distinct keys also prove that no two switches generated the same MAC, which would
        // have overwritten an entry.
        ASSERT_EQ(cardOf.size(), 9U);
    }

    ProgramResult Cli(const QStringList& arguments) const {
        return Ip(InNamespace(network->ns("pc"), "velmora-cli", arguments));
    }
    QString LogOf(const char* part) const { return logs.filePath(QString::fromLatin1(part)); }
    // The requests a switch's cameras heard, after they stopped.
    std::vector<QJsonObject> Heard(const char* part) {
        // Stopping comes first so that the log is no longer being written when it is read. Lines
        // with an "event" member are not requests and are left out.
        cameras.at(part)->Stop();
        std::vector<QJsonObject> requests;
        for (const QJsonObject& line : ReadJsonLines(LogOf(part))) {
            if (!line.contains(QStringLiteral("event"))) {
                requests.push_back(line);
            }
        }
        return requests;
    }
    // Gives the first match in MAC order, which is any one of the three for "b" and the only one
    // for "ab"; empty when the switch has none.
    QString MacOf(const char* part) const {
        for (const auto& [mac, at] : switchOf) {
            if (at == part) {
                return mac;
            }
        }
        return {};
    }

    // Members are destroyed in reverse order, so the simulators go before the log directory they
    // write to and the network they run in. Keep network first.
    std::optional<TestNetwork> network;
    QTemporaryDir logs;
    std::map<std::string, std::unique_ptr<NamespaceCamsim>> cameras;
    std::map<QString, QString> cardOf;        // by MAC: the card it is behind
    std::map<QString, std::string> switchOf;  // by MAC
};

// Nine rows, no MAC twice and each MAC known together mean that the list is exactly the nine
// simulated cameras.
TEST_F(NetworkCards, EveryCardIsSearchedAndEachCameraListedOnceWithItsCard) {
    const ProgramResult search = Cli(Strings({"search", "--format", "json", "--stats"}) + kQuick);
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray rows = OnlyList(search.out, "cameras");
    ASSERT_EQ(rows.size(), 9) << search.out.toStdString();
    std::set<QString> listed;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString mac = Text(row, "mac");
        SCOPED_TRACE(mac.toStdString());
        EXPECT_TRUE(listed.insert(mac).second) << "listed twice";
        ASSERT_EQ(cardOf.count(mac), 1U);
        const QSet<QString> flags = Names(row.value(QStringLiteral("flags")).toArray());
        const QSet<QString> cards = Names(row.value(QStringLiteral("interfaces")).toArray());
        if (cardOf[mac].isEmpty()) {
            // The camera both switches reach: listed once, on both cards.
            EXPECT_TRUE(flags.contains(QStringLiteral("two_cards")));
            // Compared as sets, since either card may have answered first; the order is checked
            // separately below.
            EXPECT_EQ(cards, (QSet<QString>{QStringLiteral("card-a"), QStringLiteral("card-b")}));
            EXPECT_TRUE(cards.contains(Text(row, "interface")));
            EXPECT_EQ(row.value(QStringLiteral("interfaces")).toArray().first().toString(),
                      Text(row, "interface"))
                << "the first answer's card comes first";
            continue;
        }
        EXPECT_EQ(Text(row, "interface"), cardOf[mac]);
        EXPECT_EQ(cards, QSet<QString>{cardOf[mac]});
        // Each is on its own card's subnet, the Auto-IP ones on the link-local one.
        EXPECT_TRUE(flags.isEmpty())
            << QStringList(flags.values()).join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_TRUE(
        search.err.contains("cards_searched card-a (198.18.0.1/18), card-b "
                            "(198.18.64.1/18), card-ll (169.254.10.1/16)\n"))
        << search.err.toStdString();
    // Loopback and the tunnel must appear in the statistics with the reason in brackets.
    EXPECT_TRUE(search.err.contains("lo (loopback)")) << search.err.toStdString();
    EXPECT_TRUE(search.err.contains("vpn0 (point-to-point)")) << search.err.toStdString();

    // The table names each camera's card in a column of its own.
    const ProgramResult table = Cli(Strings({"search"}) + kQuick);
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    const QList<QByteArray> lines = table.out.trimmed().split('\n');
    // A header and nine cameras: the shared camera takes one line here too.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[0].trimmed().endsWith("IFACE")) << lines[0].toStdString();
    for (qsizetype k = 1; k < lines.size(); ++k) {
        // The card is the last column, so the last word of the trimmed line is its name however
        // wide the padding is.
        const QByteArray card = lines[k].trimmed().split(' ').last();
        EXPECT_TRUE(card == "card-a" || card == "card-b" || card == "card-ll")
            << lines[k].toStdString();
    }
}

// Changes one camera behind a single card and one behind both, then stops the simulators and uses
// the source address of each logged request to tell which card it left by.
TEST_F(NetworkCards, RequestsToACameraGoOutOfTheCardItAnsweredOnOnly) {
    const QString behindB = MacOf("b");
    const QString onBoth = MacOf("ab");
    const ProgramResult dhcp =
        Cli(Strings({"dhcp", "off", "--format", "json"}) + kQuick +
            QStringList{QStringLiteral("--mac"), behindB, QStringLiteral("--mac"), onBoth});
    const CommandDocument document = ParseCommandDocument(dhcp.out);
    ASSERT_EQ(document.error, QString()) << dhcp.out.toStdString() << dhcp.err.toStdString();
    EXPECT_EQ(dhcp.exitCode, 0) << dhcp.err.toStdString();
    ASSERT_EQ(document.results.size(), 2U);
    EXPECT_EQ(Text(document.resultByMac.at(behindB), "interface"), QStringLiteral("card-b"));
    // Which card answers first is not fixed, so either is accepted.
    const QString bothCard = Text(document.resultByMac.at(onBoth), "interface");
    EXPECT_TRUE(bothCard == QStringLiteral("card-a") || bothCard == QStringLiteral("card-b"));

    // Each switch hears what goes out of its card; the camera on both
    // switches hears both cards.
    const std::map<QString, QString> cardAt = {
        {QStringLiteral("198.18.0.1"), QStringLiteral("card-a")},
        {QStringLiteral("198.18.64.1"), QStringLiteral("card-b")},
        {QStringLiteral("169.254.10.1"), QStringLiteral("card-ll")}};
    std::map<QString, std::set<QString>> dhcpFrom;  // by camera: the cards its requests came out of
    for (const char* part : {"a", "b", "ab", "ll"}) {
        SCOPED_TRACE(part);
        int dhcpRequests = 0;
        for (const QJsonObject& line : Heard(part)) {
            const int op = line.value(QStringLiteral("op")).toInt();
            const QString mac = Text(line, "mac").toUpper();
            const QString from = Text(line, "from");
            ASSERT_EQ(cardAt.count(from), 1U) << from.toStdString();
            const QString card = cardAt.at(from);
            if (op == PKT_DHCP) {
                // Recorded whichever switch the camera belongs to, so that a request seen on the
                // wrong switch still shows up in the checks after the loop.
                dhcpFrom[mac].insert(card);
                // Only requests for this switch's own cameras count. The shared camera hears both
                // cards, so requests sent out of both would bring its count to 10 instead of 5.
                dhcpRequests += switchOf[mac] == part ? 1 : 0;
            } else if (op == PKT_ACK && !cardOf[mac].isEmpty()) {
                // An acknowledgement goes back out of the card the answer came on.
                EXPECT_EQ(card.toStdString(), cardOf[mac].toStdString())
                    << mac.toStdString() << " acknowledged elsewhere";
            }
        }
        // The five rounds reached the camera asked, once each.
        const bool asked = part == std::string("b") || part == std::string("ab");
        EXPECT_EQ(dhcpRequests, asked ? 5 : 0);
    }
    // Out of the card the camera answered on only: never out of every card.
    EXPECT_EQ(dhcpFrom[behindB], std::set<QString>{QStringLiteral("card-b")});
    EXPECT_EQ(dhcpFrom[onBoth].size(), 1U) << "the camera on two cards is asked out of one";
    // The lookups above create entries for both cameras if they are missing, so this size can only
    // reveal additional ones; a missing one fails the checks before it.
    EXPECT_EQ(dhcpFrom.size(), 2U) << "no other camera was asked";
}

// Naming cards replaces the automatic choice. The shared camera counts with either card: card-b
// gives 3 + 1 = 4 rows, card-a with card-ll gives 3 + 1 + 2 = 6.
TEST_F(NetworkCards, NamedCardsAloneAndLoopbackOrTunnelsOnlyWhenNamed) {
    const struct {
        QStringList cards;
        std::set<QString> found;  // the cards of the rows
        int rows;
        const char* searched;
    } cases[] = {
        {Strings({"--interface", "card-b"}),
         {QStringLiteral("card-b")},
         4,
         "cards_searched card-b (198.18.64.1/18)\n"},
        {Strings({"--interface", "card-a", "--interface", "card-ll"}),
         {QStringLiteral("card-a"), QStringLiteral("card-ll")},
         6,
         "cards_searched card-a (198.18.0.1/18), card-ll (169.254.10.1/16)\n"},
        // A tunnel is searched when named, though no camera is behind it.
        {Strings({"--interface", "vpn0"}), {}, 0, "cards_searched vpn0 (198.18.200.1/32)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards.join(QLatin1Char(' ')).toStdString());
        const ProgramResult search =
            Cli(Strings({"search", "--format", "json", "--stats"}) + kQuick + c.cards);
        // Finding no camera is still a success, as the tunnel case shows with its 0 rows.
        ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
        const QJsonArray rows = OnlyList(search.out, "cameras");
        EXPECT_EQ(rows.size(), c.rows);
        std::set<QString> found;
        for (const QJsonValue& row : rows) {
            found.insert(Text(row.toObject(), "interface"));
            EXPECT_FALSE(Names(row.toObject().value(QStringLiteral("flags")).toArray())
                             .contains(QStringLiteral("two_cards")))
                << "one card searched: no camera answers on two";
        }
        EXPECT_EQ(found, c.found);
        // The expected text ends in a newline, so a further card at the end of the list would
        // break the match.
        EXPECT_TRUE(search.err.contains(c.searched)) << search.err.toStdString();
        EXPECT_TRUE(search.err.contains("(not named)")) << search.err.toStdString();
    }
    // An unknown card is refused with status 2 and nothing on standard output, unlike a known card
    // with no cameras behind it.
    const ProgramResult missing = Cli(Strings({"search", "--interface", "nosuch0"}) + kQuick);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains("interface 'nosuch0' has no IPv4 address that is up"))
        << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());
}

}  // namespace
}  // namespace velmora::e2e
