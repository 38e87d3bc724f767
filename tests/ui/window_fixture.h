#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QHeaderView>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <memory>

#include "browser/velmora_dlg.h"
#include "protocol/unique_fd.h"

namespace velmora::test {

// Answers of the window's searches in these tests come here, away from the
// product's fixed port.
inline constexpr std::uint16_t kUiAnswerPort = 49174;

class FakePrompter final : public Prompter {
  public:
    void ShowMessage(const QString& text) override { messages << text; }
    QString PickFirmwareFile() override { return fileToPick; }

    QStringList messages;
    QString fileToPick;
};

inline SearchPacket Camera(std::uint8_t id) {
    SearchPacket p = SearchPacket::MakeSearchRequest(0);
    p.setOp(PKT_ANSWER);
    p.setMacAddress({0x02, 0, 0, 0, 0, id});
    p.setAddress(Ipv4Field::kIpAddress, {192, 168, 0, id});
    p.setHttpPort(80);
    p.setFirmwareVersion("100");
    return p;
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
// timer handlers: the periods are an hour long.
class WindowTest : public testing::Test {
  protected:
    void Open(bool adminMode = false) {
        WindowOptions options;
        options.adminMode = adminMode;
        options.source = LocalAddressSource::Fixed({{127, 0, 0, 1}});
        options.timing = timing;
        window = std::make_unique<CVelmoraDlg>(options, prompter);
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
    FakePrompter prompter;
    std::unique_ptr<CVelmoraDlg> window;
};

}  // namespace velmora::test
