#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/velmora_dlg.h"
#include "protocol/unique_fd.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/fake_prompts.h"
#include "tests/support/network_isolation.h"
#include "tests/support/sample_answer.h"

// Failures show texts, not their bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace velmora::test {

// The window's job of this kind sends its rounds.
inline bool Sending(CVelmoraDlg& window, OperationKind kind) {
    const RepeatedRequests& job = window.commands().operation();
    return job.sending() && job.kind() == kind;
}

// Answers of the window's searches in these tests come here, away from the
// product's fixed port.
inline constexpr std::uint16_t kUiAnswerPort = 49174;

// The window's requests and the cameras' write progress in these tests go
// here, away from the product's ports.
inline constexpr std::uint16_t kUiRequestPort = 49173;
inline constexpr std::uint16_t kUiProgressPort = 49175;

// Answers the window's prompts as each test arranges (see FakePromptsOf). A
// test that wants the real dialog answers with one that opens it (see
// OperateNextDialog).
using FakePrompter = FakePromptsOf<Prompter>;

// Acts on the next modal dialog (or pop-up menu) once it is on screen, as the
// operator would, from inside its own event loop. A dialog the action leaves
// open is a failure, and is closed so that the test goes on.
inline void OperateNextDialog(std::function<void(QWidget&)> act) {
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        QWidget* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&dialog] {
                dialog = QApplication::activeModalWidget();
                if (dialog == nullptr) {
                    dialog = QApplication::activePopupWidget();
                }
                return dialog != nullptr && dialog->isVisible();
            },
            5000);
        if (!shown) {
            ADD_FAILURE() << "no dialog opened";
            return;
        }
        act(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->close();
        }
    });
}

inline void ClickChild(QWidget& parent, const char* objectName) {
    auto* button = parent.findChild<QAbstractButton*>(QString::fromLatin1(objectName));
    ASSERT_NE(button, nullptr) << objectName;
    QTest::mouseClick(button, Qt::LeftButton);
}

inline SearchPacket Camera(std::uint8_t id) {
    return SampleAnswer({0x02, 0, 0, 0, 0, id}).ip({192, 168, 0, id}).httpPort(80).version("100");
}

// A UDP socket bound to the port on every local address, as another program
// holding it would be; false when the port is already taken.
inline bool BindPort(UniqueFd& socket, std::uint16_t port) {
    socket = UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
}

// One main window, shown offscreen. Time only moves when a test calls the
// timer handlers: the periods are an hour long. The window opens its send
// socket as it starts, so every window test needs the private network.
class WindowTest : public IsolatedTest {
  protected:
    void Open(bool adminMode = false) {
        WindowOptions options;
        options.adminMode = adminMode;
        options.source = LocalAddressSource::Fixed({{127, 0, 0, 1}});
        options.timing = timing;
        options.repeatTiming = RepeatTiming{std::chrono::hours(1)};
        options.requestPort = kUiRequestPort;
        options.update = updateSettings;
        options.plan = planSettings;
        window = std::make_unique<CVelmoraDlg>(options, prompter, launcher);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <typename Widget = QWidget>
    Widget* Find(const char* objectName) const {
        auto* found = window->findChild<Widget*>(QString::fromLatin1(objectName));
        EXPECT_NE(found, nullptr) << objectName;
        return found;
    }
    QPushButton* Button(const char* objectName) const { return Find<QPushButton>(objectName); }
    QTableView* Table() const { return Find<QTableView>("cameraTable"); }
    QHeaderView* Header() const { return Table()->horizontalHeader(); }

    void Click(const char* buttonName) { QTest::mouseClick(Button(buttonName), Qt::LeftButton); }
    // A right click on the table: the press, the context menu request the
    // window system makes of it, and the release.
    void RightClick(QPoint at) {
        QWidget* viewport = Table()->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &request);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    }
    void ClickTitle(int section) {
        QHeaderView* header = Header();
        const QPoint centre(
            header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }

    QStringList Column(int section) const {
        QStringList texts;
        const auto* model = Table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            texts << model->index(row, section).data().toString();
        }
        return texts;
    }
    QString Title(int section) const {
        return Table()->model()->headerData(section, Qt::Horizontal).toString();
    }

    static constexpr const char* kCommandButtons[] = {
        "ipChangeButton", "updateButton", "allClearButton", "deleteButton", "webButton",
        "dhcpButton",     "rebootButton", "autoIpButton",   "macButton",    "factoryButton"};

    SearchTiming timing{50, std::chrono::hours(1), std::chrono::hours(1), kUiAnswerPort};
    UpdateSettings updateSettings = [] {
        UpdateSettings settings;
        settings.progressPort = kUiProgressPort;
        return settings;
    }();
    PlanApplySettings planSettings{5, std::chrono::hours(1)};
    FakePrompter prompter;
    FakeLauncher launcher;
    std::unique_ptr<CVelmoraDlg> window;
};

}  // namespace velmora::test
