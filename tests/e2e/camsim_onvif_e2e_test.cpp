// velmora-camsim's ONVIF face on its own: discovery, logins, faults.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <map>

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "e2e_fixture.h"
#include "protocol/address_text.h"
#include "protocol/search_packet.h"
#include "protocol/unique_fd.h"

namespace velmora::e2e {
namespace {

QStringList Args(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

struct Datagram {
    std::string text;
    std::string from;
};

// A socket on 127.0.0.1 that sends probes to the group (or a camera) and
// collects what comes back.
class Prober final {
  public:
    explicit Prober(std::uint16_t bindPort = 0, bool joinGroup = false) {
        const int on = 1;
        setsockopt(m_fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(bindPort);
        local.sin_addr.s_addr = htonl(joinGroup ? INADDR_ANY : INADDR_LOOPBACK);
        ::bind(m_fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local);
        const in_addr loopback{htonl(INADDR_LOOPBACK)};
        setsockopt(m_fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
        if (joinGroup) {
            ip_mreqn join{};
            inet_pton(AF_INET, "239.255.255.250", &join.imr_multiaddr);
            join.imr_ifindex = 1;  // lo
            setsockopt(m_fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join);
        }
    }

    void Probe(std::uint16_t port, const std::string& messageId,
               const std::string& types = "dn:NetworkVideoTransmitter",
               const char* to = "239.255.255.250") const {
        const std::string probe =
            "<?xml version=\"1.0\"?><s:Envelope "
            "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
            "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Header><a:MessageID>" +
            messageId +
            "</a:MessageID><a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To><a:Action>"
            "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action></s:Header><s:Body>"
            "<d:Probe><d:Types>" +
            types + "</d:Types></d:Probe></s:Body></s:Envelope>";
        sockaddr_in group{};
        group.sin_family = AF_INET;
        group.sin_port = htons(port);
        inet_pton(AF_INET, to, &group.sin_addr);
        ::sendto(m_fd.get(), probe.data(), probe.size(), 0,
                 reinterpret_cast<const sockaddr*>(&group), sizeof group);
    }

    // What arrives until `expected` datagrams came, and a short while after.
    std::vector<Datagram> Collect(std::size_t expected, int quietMs = 400) const {
        std::vector<Datagram> datagrams;
        std::vector<char> buffer(70000);
        int waitMs = 5000;
        while (true) {
            pollfd wait{m_fd.get(), POLLIN, 0};
            if (::poll(&wait, 1, waitMs) <= 0) {
                return datagrams;
            }
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(m_fd.get(), buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) {
                return datagrams;
            }
            Ipv4Address address;
            std::memcpy(address.data(), &from.sin_addr.s_addr, 4);
            datagrams.push_back({std::string(buffer.data(), static_cast<std::size_t>(n)),
                                 FormatDottedAddress(address)});
            if (datagrams.size() >= expected) {
                waitMs = quietMs;
            }
        }
    }

  private:
    UniqueFd m_fd{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
};

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const std::size_t start = text.find(open);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

struct HttpReply {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

HttpReply Post(const QString& ip, int port, const QByteArray& body, const QByteArray& headers = {},
               const QByteArray& path = "/onvif/device_service") {
    QTcpSocket socket;
    socket.connectToHost(ip, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    socket.write("POST " + path + " HTTP/1.1\r\nHost: " + ip.toLatin1() +
                 "\r\nContent-Type: application/soap+xml; charset=utf-8\r\n" + headers +
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray all;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000)) {
        all += socket.readAll();
    }
    all += socket.readAll();
    HttpReply reply;
    const qsizetype end = all.indexOf("\r\n\r\n");
    reply.head = all.left(end);
    reply.body = all.mid(end + 4);
    reply.status = all.mid(9, 3).toInt();
    return reply;
}

QByteArray Envelope(const QByteArray& call, const QByteArray& header = {}) {
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>" + header +
           "</s:Header><s:Body><" + call +
           " xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body></s:Envelope>";
}

// A UsernameToken made here with Qt's own hashes, not camsim's.
QByteArray Token(const QByteArray& password, const QDateTime& created, const QByteArray& nonce) {
    const QByteArray when = created.toUTC().toString(Qt::ISODate).toLatin1();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(nonce + when + password), QCryptographicHash::Sha1)
            .toBase64();
    return "<Security xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-secext-1.0.xsd\"><UsernameToken><Username>admin</Username>"
           "<Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           digest + "</Password><Nonce>" + nonce.toBase64() + "</Nonce><Created>" + when +
           "</Created></UsernameToken></Security>";
}

std::map<QString, QJsonObject> PrintedCameras(const QStringList& arguments) {
    std::map<QString, QJsonObject> cameras;
    const ProgramResult printed =
        RunProgram(ProgramPath("velmora-camsim"), arguments + Args({"--print-cameras"}));
    for (const QJsonObject& camera : ParseJsonLines(printed.out)) {
        cameras[Text(camera, "ip")] = camera;
    }
    return cameras;
}

class CamsimOnvif : public E2eTest {};

TEST_F(CamsimOnvif, AnswersAMatchingProbeOncePerMessageFromEachCamera) {
    const QStringList arguments =
        Args({"--count", "3", "--first-ip", "127.0.64.1", "--onvif", "0,1", "--onvif-only", "2",
              "--stale-xaddr", "1", "--onvif-port", "3811"});
    const auto cameras = PrintedCameras(arguments);
    Camsim camsim(arguments);
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
    Prober prober;
    prober.Probe(3811, "urn:uuid:probe-1");
    prober.Probe(3811, "urn:uuid:probe-1");  // a SOAP-over-UDP repeat: answered once
    const auto matches = prober.Collect(3);
    ASSERT_EQ(matches.size(), 3U);
    for (const Datagram& match : matches) {
        SCOPED_TRACE(match.from);
        const QJsonObject camera = cameras.at(QString::fromStdString(match.from));
        EXPECT_EQ(Between(match.text, "RelatesTo>", "<"), "urn:uuid:probe-1");
        const std::string host = match.from == "127.0.64.2" ? "127.0.250.1" : match.from;
        EXPECT_EQ(Between(match.text, "XAddrs>", "<"),
                  "http://" + host + ":" +
                      std::to_string(camera[QLatin1String("http_port")].toInt()) +
                      "/onvif/device_service");
        QString mac = Text(camera, "mac").toLower().remove(QLatin1Char(':'));
        EXPECT_TRUE(Between(match.text, "Address>", "<").ends_with(mac.toStdString()));
        EXPECT_NE(match.text.find("onvif://www.onvif.org/hardware/VS-"), std::string::npos);
        EXPECT_EQ(Between(match.text, "MetadataVersion>", "<"), "1");
    }
    struct Case {
        const char* types;
        const char* to;
        std::size_t answers;
    };
    const Case cases[] = {
        {"tds:Device", "239.255.255.250", 3},
        {"", "239.255.255.250", 3},
        {"wsdp:Printer", "239.255.255.250", 0},
        {"tds:Device", "127.0.64.1", 3},  // unicast, straight to the port
    };
    int n = 2;
    for (const Case& c : cases) {
        prober.Probe(3811, "urn:uuid:probe-" + std::to_string(n++), c.types, c.to);
        EXPECT_EQ(prober.Collect(c.answers, 300).size(), c.answers) << c.types << " " << c.to;
    }
}

TEST_F(CamsimOnvif, AnOnvifOnlyCameraIsSilentToTheRecordSearch) {
    Camsim camsim(Args({"--count", "3", "--first-ip", "127.0.65.1", "--onvif", "all",
                        "--onvif-only", "1", "--onvif-port", "3812"}));
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
    UniqueFd answers(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(59164);
    ASSERT_EQ(::bind(answers.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    Prober sender;
    const SearchPacket request = SearchPacket::MakeSearchRequest(7);
    UniqueFd out(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const in_addr loopback{htonl(INADDR_LOOPBACK)};
    setsockopt(out.get(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(59163);
    inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    ::sendto(out.get(), request.bytes().data(), kPacketSize, 0,
             reinterpret_cast<const sockaddr*>(&group), sizeof group);
    std::vector<std::string> from;
    while (true) {
        pollfd wait{answers.get(), POLLIN, 0};
        if (::poll(&wait, 1, from.size() >= 2 ? 500 : 5000) <= 0) {
            break;
        }
        std::array<std::uint8_t, 512> buffer{};
        sockaddr_in source{};
        socklen_t length = sizeof source;
        ::recvfrom(answers.get(), buffer.data(), buffer.size(), 0,
                   reinterpret_cast<sockaddr*>(&source), &length);
        char text[INET_ADDRSTRLEN];
        from.emplace_back(inet_ntop(AF_INET, &source.sin_addr, text, sizeof text));
    }
    std::sort(from.begin(), from.end());
    EXPECT_EQ(from, (std::vector<std::string>{"127.0.65.1", "127.0.65.3"}));
    // ... yet it is found over ONVIF.
    sender.Probe(3812, "urn:uuid:only");
    EXPECT_EQ(sender.Collect(3).size(), 3U);
}

TEST_F(CamsimOnvif, AGarbageCameraSendsItsJunkThenItsMatch) {
    Camsim camsim(Args({"--count", "1", "--first-ip", "127.0.66.1", "--onvif", "0",
                        "--onvif-garbage", "0", "--onvif-port", "3813"}));
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
    Prober prober;
    prober.Probe(3813, "urn:uuid:junk");
    const auto datagrams = prober.Collect(5);
    ASSERT_EQ(datagrams.size(), 5U);
    EXPECT_EQ(datagrams[0].text.find("</s:Envelope>"), std::string::npos);  // cut short
    EXPECT_NE(datagrams[1].text.find("<!DOCTYPE"), std::string::npos);
    EXPECT_NE(datagrams[2].text.find("example.invalid"), std::string::npos);  // foreign
    EXPECT_EQ(datagrams[3].text.size(), 65507U);  // the largest loopback carries
    EXPECT_NE(datagrams[4].text.find("ProbeMatches"), std::string::npos);
    EXPECT_LT(datagrams[4].text.size(), 4096U);
}

TEST_F(CamsimOnvif, SaysHelloAtTheStartAndByeAtTheStopUnlessToldNot) {
    for (const bool bye : {true, false}) {
        SCOPED_TRACE(bye ? "bye" : "no bye");
        Prober listener(3814, true);
        QStringList arguments = Args(
            {"--count", "2", "--first-ip", "127.0.67.1", "--onvif", "all", "--onvif-port", "3814"});
        if (!bye) {
            arguments << QStringLiteral("--onvif-no-bye");
        }
        Camsim camsim(arguments);
        ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
        const auto hellos = listener.Collect(2, 200);
        ASSERT_EQ(hellos.size(), 2U);
        EXPECT_NE(hellos[0].text.find("<d:Hello>"), std::string::npos);
        camsim.Stop(SIGTERM);
        const auto byes = listener.Collect(bye ? 2 : 1, 300);
        ASSERT_EQ(byes.size(), bye ? 2U : 0U);
        if (bye) {
            EXPECT_NE(byes[1].text.find("<d:Bye>"), std::string::npos);
            EXPECT_EQ(byes[1].from, "127.0.67.2");
        }
    }
}

TEST_F(CamsimOnvif, DeviceServiceAsksForTheLoginItsCameraWants) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    // Every clock an hour behind ours; camera 1 wants HTTP Digest, camera 2 Basic.
    const QStringList arguments =
        Args({"--count", "3", "--first-ip", "127.0.68.1", "--onvif", "all", "--onvif-user",
              "admin:Hush-42", "--clock-skew-s", "-3600", "--onvif-http-digest", "1",
              "--onvif-basic-only", "2", "--onvif-port", "3815", "--log"})
        << log;
    const auto cameras = PrintedCameras(arguments);
    Camsim camsim(arguments);
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
    const QString ip = QStringLiteral("127.0.68.1");
    const int port = cameras.at(ip)[QLatin1String("http_port")].toInt();
    const QDateTime camera = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QByteArray replayed = Token("Hush-42", camera, "nonce-r");
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        const char* contains;
    };
    const QByteArray mac = Text(cameras.at(ip), "mac").toLatin1();
    const Case cases[] = {
        {"open call", Envelope("GetSystemDateAndTime"), 200, "<tt:Hour>"},
        {"open hostname", Envelope("GetHostname"), 200, "vscam-"},
        {"no token", Envelope("GetDeviceInformation"), 400, "ter:NotAuthorized"},
        {"camera's clock", Envelope("GetDeviceInformation", replayed), 200, "Velmora Sim"},
        {"replayed nonce", Envelope("GetDeviceInformation", replayed), 400, "replay"},
        {"our clock",
         Envelope("GetDeviceInformation", Token("Hush-42", QDateTime::currentDateTimeUtc(), "n2")),
         400, "stale"},
        {"wrong password", Envelope("GetNetworkInterfaces", Token("hush-42", camera, "n3")), 400,
         "wrong_digest"},
        {"interfaces", Envelope("GetNetworkInterfaces", Token("Hush-42", camera, "n4")), 200,
         mac.constData()},
        {"unknown call", Envelope("GetZoom", Token("Hush-42", camera, "n5")), 500,
         "ter:ActionNotSupported"},
        {"doctype", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + Envelope("GetHostname"), 400, "DOCTYPE"},
    };
    for (const Case& c : cases) {
        const HttpReply reply = Post(ip, port, c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << "\n" << reply.body.toStdString();
        EXPECT_TRUE(reply.body.contains(c.contains)) << c.name << "\n" << reply.body.toStdString();
    }
    // The clock it reports is its own.
    const HttpReply time = Post(ip, port, Envelope("GetSystemDateAndTime"));
    const int hour = QByteArray(Between(time.body.toStdString(), "<tt:Hour>", "<").c_str()).toInt();
    EXPECT_TRUE(hour == camera.time().hour() || hour == camera.addSecs(60).time().hour());

    // Camera 2 offers Basic only: the challenge says so, and it takes it.
    const QString basicIp = QStringLiteral("127.0.68.3");
    const int basicPort = cameras.at(basicIp)[QLatin1String("http_port")].toInt();
    const HttpReply challenge = Post(basicIp, basicPort, Envelope("GetDeviceInformation"));
    EXPECT_EQ(challenge.status, 401);
    EXPECT_TRUE(challenge.head.contains("WWW-Authenticate: Basic"));
    EXPECT_FALSE(challenge.head.contains("Digest"));
    EXPECT_EQ(Post(basicIp, basicPort, Envelope("GetDeviceInformation"),
                   "Authorization: Basic " + QByteArray("admin:Hush-42").toBase64() + "\r\n")
                  .status,
              200);

    camsim.Stop(SIGTERM);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("Hush-42")) << "a password in the log";
    const auto calls = EventsOf(ReadJsonLines(log), "onvif");
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const QJsonObject& line) {
        return Text(line, "outcome") == QStringLiteral("replay") &&
               Text(line, "username") == QStringLiteral("admin");
    }));
}

// The response to one challenge line, made with Qt's hashes (RFC 7616, qop=auth).
QByteArray DigestAnswer(const QByteArray& head, const QByteArray& algorithm,
                        const QByteArray& password, const QByteArray& nc) {
    static const QRegularExpression line(
        QStringLiteral("WWW-Authenticate: Digest realm=\"([^\"]+)\", qop=\"auth\", "
                       "nonce=\"([^\"]+)\", algorithm=(\\S+)"));
    auto matches = line.globalMatch(QString::fromLatin1(head));
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (match.captured(3).toLatin1() != algorithm) {
            continue;
        }
        const auto kind = algorithm == "MD5" ? QCryptographicHash::Md5 : QCryptographicHash::Sha256;
        auto hash = [kind](const QByteArray& text) {
            return QCryptographicHash::hash(text, kind).toHex();
        };
        const QByteArray realm = match.captured(1).toLatin1();
        const QByteArray nonce = match.captured(2).toLatin1();
        const QByteArray response =
            hash(hash("admin:" + realm + ":" + password) + ":" + nonce + ":" + nc +
                 ":abcd:auth:" + hash("POST:/onvif/device_service"));
        return "Authorization: Digest username=\"admin\", realm=\"" + realm + "\", nonce=\"" +
               nonce + "\", uri=\"/onvif/device_service\", algorithm=" + algorithm +
               ", qop=auth, nc=" + nc + ", cnonce=\"abcd\", response=\"" + response + "\"\r\n";
    }
    return {};
}

TEST_F(CamsimOnvif, HttpDigestCameraChecksBothAlgorithmsAndRefusesAReplay) {
    const QStringList arguments =
        Args({"--count", "1", "--first-ip", "127.0.69.1", "--onvif", "0", "--onvif-user",
              "admin:Hush-42", "--onvif-http-digest", "0", "--onvif-port", "3816"});
    const auto cameras = PrintedCameras(arguments);
    Camsim camsim(arguments);
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
    const QString ip = QStringLiteral("127.0.69.1");
    const int port = cameras.at(ip)[QLatin1String("http_port")].toInt();
    const QByteArray call = Envelope("GetDeviceInformation");
    for (const QByteArray& algorithm : {QByteArray("SHA-256"), QByteArray("MD5")}) {
        SCOPED_TRACE(algorithm.toStdString());
        const HttpReply challenge = Post(ip, port, call);
        ASSERT_EQ(challenge.status, 401);
        const QByteArray answer = DigestAnswer(challenge.head, algorithm, "Hush-42", "00000001");
        ASSERT_FALSE(answer.isEmpty()) << challenge.head.toStdString();
        EXPECT_EQ(Post(ip, port, call, answer).status, 200);
        EXPECT_EQ(Post(ip, port, call, answer).status, 401);  // the same count again
        EXPECT_EQ(
            Post(ip, port, call, DigestAnswer(challenge.head, algorithm, "Hush-42", "00000002"))
                .status,
            200);
        EXPECT_EQ(
            Post(ip, port, call, DigestAnswer(challenge.head, algorithm, "hush-42", "00000003"))
                .status,
            401);
    }
}

TEST_F(CamsimOnvif, SlowRepliesWaitAndUploadsStillReachTheirHandler) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    const QStringList arguments = Args({"--count", "1", "--first-ip", "127.0.70.1", "--onvif", "0",
                                        "--onvif-slow-ms", "400", "--onvif-port", "3817", "--log"})
                                  << log;
    const auto cameras = PrintedCameras(arguments);
    Camsim camsim(arguments);
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
    const QString ip = QStringLiteral("127.0.70.1");
    const int port = cameras.at(ip)[QLatin1String("http_port")].toInt();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Post(ip, port, Envelope("GetHostname")).status, 200);
    EXPECT_GE(timer.elapsed(), 400);
    // Another path on the same port is the firmware upload's, which refuses this form.
    EXPECT_EQ(Post(ip, port, "not a form", {}, "/upgrade.cgi").status, 400);
    ASSERT_TRUE(WaitFor([&] { return !EventsOf(ReadJsonLines(log), "upload").empty(); }));
}

}  // namespace
}  // namespace velmora::e2e
