// The window's ONVIF discovery against a simulated camera that needs a login,
// over a Secret Service of the test's own that holds none: the login dialog
// once after the search, and with the login given a second search that
// describes the camera.
#include <memory>

#include "cameras/camera_columns.h"
#include "e2e_support.h"
#include "tests/keyring/private_session.h"
#include "tests/support/network_isolation.h"
#include "ui/status_line.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

constexpr char kPassword[] = "window-Onvif-Secret-47";
// Away from the product's WS-Discovery port and every other test's.
constexpr std::uint16_t kOnvifPort = 43747;

class WindowOnvifTest : public WindowTest {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<PrivateSecretService>(); }
    static void TearDownTestSuite() { service.reset(); }

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_FALSE(service->problem()) << *service->problem();
        // One camera that speaks only ONVIF and signs every call but the open ones.
        camsim = std::make_unique<e2e::Camsim>(QStringList{
            QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--first-ip"),
            QStringLiteral("127.0.47.1"), QStringLiteral("--interface"), QStringLiteral("lo"),
            QStringLiteral("--onvif"), QStringLiteral("all"), QStringLiteral("--onvif-only"),
            QStringLiteral("0"), QStringLiteral("--onvif-port"), QString::number(kOnvifPort),
            QStringLiteral("--onvif-user"), QStringLiteral("admin:") + QLatin1String(kPassword)});
        ASSERT_TRUE(camsim->ready()) << camsim->startError().toStdString();

        WindowOptions options;
        options.source = LocalAddressSource::Interface("lo");
        options.timing = SearchTiming{10, std::chrono::milliseconds(50),
                                      std::chrono::milliseconds(1500), kUiAnswerPort};
        options.requestPort = kUiRequestPort;
        onvif::OnvifSearchTiming onvif;
        onvif.probeRounds = {std::chrono::milliseconds(0), std::chrono::milliseconds(300)};
        onvif.probePort = kOnvifPort;
        onvif.listenPort = kOnvifPort;
        options.onvif = onvif;
        window = std::make_unique<CVelmoraDlg>(options, prompter, launcher);
        window->show();
    }

    bool SearchesEnded(int count) {
        return QTest::qWaitFor([&] { return ended >= count && !window->SearchRunning(); }, 20000);
    }
    void Start() {
        QObject::connect(&window->searchCycle(), &SearchCycle::searchEnded, window.get(),
                         [this] { ++ended; });
        Click("startButton");
    }
    QString StatusText() const { return window->controls().statusLine()->message(); }

    static inline std::unique_ptr<PrivateSecretService> service;
    std::unique_ptr<e2e::Camsim> camsim;
    int ended = 0;
};

TEST_F(WindowOnvifTest, TheLoginGivenAfterTheSearchDescribesTheCameraInASecondSearch) {
    VELMORA_SKIP_UNLESS_ISOLATED();
    prompter.onvifLogin = OnvifLoginAnswer{onvif::Credential("admin", kPassword), false};
    Start();
    ASSERT_TRUE(SearchesEnded(2)) << prompter.asked.join(u'\n').toStdString();
    // The camera's MAC is known only once it is signed in to.
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("onvif-login 1 MAC unknown")});

    ASSERT_EQ(window->model().rowCount(), 1);
    const CameraDirectory& directory = window->model().directory();
    const std::optional<OnvifFacts> facts =
        directory.onvif(directory.Find(window->model().cameras().row(0).record.macAddress()));
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->access, OnvifAccess::kSigned);
    EXPECT_EQ(facts->maker, "Velmora Sim");
    EXPECT_FALSE(facts->model.empty());
    EXPECT_TRUE(facts->mac.has_value());
    const int source = static_cast<int>(VisibleColumns(false).size()) - 1;
    EXPECT_EQ(Column(source), QStringList{QStringLiteral("onvif")});
    // The MAC cell tells what ONVIF said.
    const QString tip = Table()->model()->index(0, 2).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Maker: Velmora Sim"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QLatin1String(kPassword)));
    EXPECT_FALSE(StatusText().contains(QStringLiteral("need")));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();
}

TEST_F(WindowOnvifTest, CancelledTheStatusLineSaysHowManyNeedALoginAndNoSearchFollows) {
    VELMORA_SKIP_UNLESS_ISOLATED();
    Start();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return StatusText().contains(QStringLiteral("ONVIF camera")); }, 20000))
        << StatusText().toStdString();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(window->SearchRunning()) << "nothing to search again with";
    EXPECT_TRUE(StatusText().endsWith(QStringLiteral("; 1 ONVIF camera needs a login")))
        << StatusText().toStdString();
    EXPECT_EQ(prompter.asked, QStringList{QStringLiteral("onvif-login 1 MAC unknown")});
    // The row is there, keyed by its endpoint, saying why its MAC is unknown.
    ASSERT_EQ(window->model().rowCount(), 1);
    const int source = static_cast<int>(VisibleColumns(false).size()) - 1;
    EXPECT_EQ(Column(source), QStringList{QStringLiteral("onvif")});
}

}  // namespace
}  // namespace velmora::test
