// One firmware update through the window, from START to the last "Finish",
// against simulated cameras, checked on what the cameras logged.
#include <signal.h>

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/message_box_prompter.h"
#include "app/window_commands.h"
#include "e2e_support.h"
#include "tests/support/network_isolation.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

QString Text(const QJsonObject& object, const char* key) {
    return object.value(QString::fromUtf8(key)).toString();
}

class WindowUpdateAgainstCameras : public WindowTest {
  protected:
    void SetUp() override { VELMORA_SKIP_UNLESS_ISOLATED(); }

    QString WriteFirmware(qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
        }
        sha256 = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        const QString path = dir.filePath(QStringLiteral("camera.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The UPDATE column's text of the camera with this MAC column text.
    QString UpdateTextOf(const QString& mac) const {
        const QStringList macs = Column(2);
        const qsizetype row = macs.indexOf(mac);
        return row < 0 ? QStringLiteral("<not listed>") : Column(11).value(row);
    }
    // The UPDATE cell's tooltip as the table shows it.
    QString UpdateTooltipOf(const QString& mac) const {
        const auto row = static_cast<int>(Column(2).indexOf(mac));
        return Table()->model()->index(row, 11).data(Qt::ToolTipRole).toString();
    }

    QTemporaryDir dir;
    QString sha256;
};

TEST_F(WindowUpdateAgainstCameras, ThreeCamerasFinishAndOnlyTheyAreRebooted) {
    // Cameras 0 to 2 behave; camera 3 drops the upload half way.
    const QStringList cameraOptions = {QStringLiteral("--count"),        QStringLiteral("4"),
                                       QStringLiteral("--interface"),    QStringLiteral("lo"),
                                       QStringLiteral("--upload-fault"), QStringLiteral("drop@3")};
    const std::vector<QJsonObject> cameras = e2e::GeneratedCameras(cameraOptions);
    ASSERT_EQ(cameras.size(), 4u);
    const QString logPath = dir.filePath(QStringLiteral("camsim.jsonl"));
    e2e::Camsim camsim(cameraOptions + QStringList{QStringLiteral("--log"), logPath});
    ASSERT_TRUE(camsim.ready()) << camsim.startError().toStdString();
    const QString firmware = WriteFirmware(1'000'000);

    // The product's ports, a search of about 1.5 s.
    WindowOptions options;
    options.source = LocalAddressSource::Interface("lo");
    options.timing =
        SearchTiming{50, std::chrono::milliseconds(20), std::chrono::milliseconds(500)};
    options.update.timeouts.progress = std::chrono::seconds(20);
    window = std::make_unique<CVelmoraDlg>(options, prompter, launcher);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    MessageBoxPrompter real;
    real.setWindow(window.get());
    QString shownCount;
    prompter.confirmUpdate = [&](int count) {
        OperateNextDialog([&](QWidget& dialog) {
            shownCount = dialog.findChild<QLineEdit*>(QStringLiteral("selectedCountEdit"))->text();
            ClickChild(dialog, "applyButton");
        });
        return real.ConfirmUpdate(count);
    };

    Click("startButton");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Button("startButton")->text() == QStringLiteral("START"); }, 15000));
    ASSERT_EQ(window->model().rowCount(), 4);

    // The operator selects every row, types the path and confirms.
    QTableView* table = Table();
    const auto rowPoint = [table](int row) {
        return QPoint(table->columnViewportPosition(3) + 10, table->rowViewportPosition(row) + 5);
    };
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowPoint(0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(3));
    QTest::keyClicks(Find<QLineEdit>("firmwarePathEdit"), firmware);
    Click("updateButton");
    EXPECT_EQ(shownCount, QStringLiteral("4"));
    ASSERT_TRUE(window->UpdateRunning());
    EXPECT_FALSE(Button("updateButton")->isEnabled());

    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->UpdateRunning(); }, 60000));
    for (const ControlId id : kUpdateLockedControls) {
        if (window->controls().button(id)->isVisibleTo(window.get())) {
            EXPECT_TRUE(window->controls().button(id)->isEnabled()) << id;
        }
    }
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();

    // The last reboot request leaves as the update ends; the cameras log it
    // a moment later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&logPath] {
            int reboots = 0;
            for (const QJsonObject& line : e2e::ReadJsonLines(logPath)) {
                reboots += Text(line, "event") == QStringLiteral("reboot");
            }
            return reboots >= 3;
        },
        5000));
    const e2e::ProgramResult stopped = camsim.Stop(SIGTERM);
    const std::vector<QJsonObject> log = e2e::ReadJsonLines(logPath);
    const auto events = [&log](const char* event, const QString& mac) {
        std::vector<QJsonObject> lines;
        for (const QJsonObject& line : log) {
            if (Text(line, "event") == QString::fromUtf8(event) && Text(line, "mac") == mac) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    const auto requests = [&log](int op, const QString& mac) {
        int count = 0;
        for (const QJsonObject& line : log) {
            count += line.value(QStringLiteral("op")).toInt(-1) == op && Text(line, "mac") == mac;
        }
        return count;
    };
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const QString mac = Text(cameras[i], "mac");
        const bool finishes = i != 3;
        SCOPED_TRACE(mac.toStdString());
        EXPECT_EQ(UpdateTextOf(mac), finishes ? QStringLiteral("Finish") : QStringLiteral("Fail"));
        const auto uploads = events("upload", mac);
        ASSERT_EQ(uploads.size(), 1u);
        const auto reboots = events("reboot", mac);
        if (finishes) {
            EXPECT_TRUE(uploads[0].value(QStringLiteral("ok")).toBool())
                << Text(uploads[0], "error").toStdString();
            EXPECT_EQ(uploads[0].value(QStringLiteral("size")).toInteger(), 1'000'000);
            EXPECT_EQ(Text(uploads[0], "sha256"), sha256);
            EXPECT_EQ(Text(uploads[0], "filename"), QStringLiteral("camera.bin"));
            EXPECT_EQ(requests(PKT_UPDATE_NOTICE, mac), 1) << "one update notice";
            ASSERT_EQ(reboots.size(), 1u);
            EXPECT_TRUE(reboots[0].value(QStringLiteral("after_finish")).toBool());
            EXPECT_EQ(UpdateTooltipOf(mac), QString());
        } else {
            EXPECT_TRUE(UpdateTooltipOf(mac).startsWith(QStringLiteral("connection reset with ")))
                << UpdateTooltipOf(mac).toStdString();
            EXPECT_FALSE(uploads[0].value(QStringLiteral("ok")).toBool());
            EXPECT_TRUE(reboots.empty()) << "a camera that did not finish gets no reboot";
        }
    }
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
}

}  // namespace
}  // namespace velmora::test
