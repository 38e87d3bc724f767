// The main window as it opens: its controls, columns, labels and keys.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>

#include "window_fixture.h"

namespace velmora::test {
namespace {

struct Placement {
    const char* objectName;
    const char* text;
    QRect rect;
};

// The window's template, as pixel rectangles in client coordinates.
const Placement kPlacements[] = {
    {"startButton", "START", {10, 10, 50, 25}},
    {"searchProgress", nullptr, {63, 10, 217, 25}},
    {"ipChangeButton", "IP-CHANGE", {285, 10, 66, 25}},
    {"updateButton", "UPDATE", {352, 10, 66, 25}},
    {"allClearButton", "ALL CLEAR", {419, 10, 66, 25}},
    {"deleteButton", "DELETE", {486, 10, 66, 25}},
    {"webButton", "WEB", {553, 10, 66, 25}},
    {"dhcpButton", "DHCP", {620, 10, 66, 25}},
    {"rebootButton", "REBOOT", {687, 10, 66, 25}},
    {"autoIpButton", "AUTO-IP", {754, 10, 66, 25}},
    {"macButton", "MAC", {821, 10, 35, 25}},
    {"factoryButton", "FACTORY", {857, 10, 66, 25}},
    {"browseButton", "...", {10, 40, 30, 25}},
    {"firmwarePathEdit", nullptr, {41, 40, 228, 25}},
    {"cameraTable", nullptr, {10, 70, 940, 460}},
    {"modeLabel", nullptr, {20, 535, 80, 20}},
    {"versionLabel", nullptr, {850, 535, 300, 20}},
};

TEST_F(WindowTest, ControlsSitAtTheirRectanglesWithTheirTexts) {
    Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(window->frameGeometry().size(), QSize(975, 600));
    EXPECT_EQ(window->frameGeometry().topLeft(), window->screen()->geometry().topLeft());
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.objectName);
        QWidget* control = Find(p.objectName);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), p.rect);
        if (p.text != nullptr) {
            EXPECT_EQ(static_cast<QPushButton*>(control)->text(), QString::fromLatin1(p.text));
        }
    }
    EXPECT_FALSE(Button("ntscPalButton")->isVisible());
    EXPECT_EQ(Find<QLineEdit>("firmwarePathEdit")->text(), QString());
    EXPECT_EQ(Find<QLabel>("versionLabel")->text(),
              QStringLiteral("Version :") + QStringLiteral(VELMORA_VERSION_TEXT));
}

TEST_F(WindowTest, EachModeHasItsColumnsButtonsAndLabel) {
    // The specified columns, then SRC.
    const QList<int> normalWidths = {30, 60, 105, 90, 85, 85, 85, 85, 55, 55, 105, 55, 40, 50};
    const QList<int> adminWidths = {30, 60, 105, 90, 85, 85, 85, 85, 55, 55, 105, 55, 40, 40, 50};
    const struct {
        bool admin;
        const QList<int>& widths;
        const char* label;
    } modes[] = {{false, normalWidths, "NORMAL MODE"}, {true, adminWidths, "ADMIN MODE"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.label);
        Open(mode.admin);
        const int columns = Table()->model()->columnCount();
        ASSERT_EQ(columns, mode.widths.size());
        for (int section = 0; section < columns; ++section) {
            EXPECT_EQ(Header()->sectionSize(section), mode.widths[section]) << section;
            EXPECT_EQ(Table()
                          ->model()
                          ->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole)
                          .value<Qt::Alignment>(),
                      Qt::AlignCenter);
        }
        EXPECT_EQ(Title(0), QStringLiteral("No."));
        EXPECT_EQ(Title(11), QStringLiteral("UPDATE"));
        EXPECT_EQ(Title(columns - 2), QStringLiteral("DHCP"));
        EXPECT_EQ(Title(columns - 1), QStringLiteral("SRC"));
        EXPECT_EQ(Title(12), mode.admin ? QStringLiteral("AUTO") : QStringLiteral("DHCP"));
        EXPECT_EQ(Button("autoIpButton")->isVisible(), mode.admin);
        EXPECT_EQ(Button("macButton")->isVisible(), mode.admin);
        EXPECT_EQ(Find<QLabel>("modeLabel")->text(), QString::fromLatin1(mode.label));
    }
}

TEST_F(WindowTest, OpensWithOnlyStartAndBrowseUsable) {
    Open(true);
    for (const char* name : kCommandButtons) {
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(Button("startButton")->isEnabled());
    EXPECT_EQ(Button("startButton")->text(), QStringLiteral("START"));
    EXPECT_TRUE(Button("browseButton")->isEnabled());
    const auto* progress = Find<QProgressBar>("searchProgress");
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 50);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(Table()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(Table()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(Table()->showGrid());
    EXPECT_TRUE(Header()->isEnabled());
}

TEST_F(WindowTest, LabelsTakeTheirColoursOnTheDarkBackground) {
    Open();
    const auto colour = [this](const char* name) {
        return Find(name)->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(45, 45, 48));
    EXPECT_EQ(window->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(colour("versionLabel"), QColor(255, 177, 30));
    EXPECT_EQ(colour("modeLabel"), QColor(15, 255, 15));
}

TEST_F(WindowTest, EnterAndEscapeDoNothing) {
    Open();
    window->model().OnPacketReceived(Camera(1));
    for (const char* focus : {"startButton", "cameraTable", "firmwarePathEdit", "browseButton"}) {
        QWidget* widget = Find(focus);
        widget->setFocus();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(widget, key);
            QTest::keyClick(window.get(), key);
        }
        EXPECT_TRUE(window->isVisible()) << focus;
    }
    EXPECT_EQ(window->searchCycle().state(), SearchCycle::State::kIdle);
    EXPECT_EQ(window->model().rowCount(), 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(WindowTest, BrowseFillsThePathOnlyWhenAFileIsChosen) {
    Open();
    auto* path = Find<QLineEdit>("firmwarePathEdit");
    prompter.fileToPick = QStringLiteral("/firmware/cam.bin");
    Click("browseButton");
    EXPECT_EQ(path->text(), QStringLiteral("/firmware/cam.bin"));
    prompter.fileToPick.clear();
    Click("browseButton");
    EXPECT_EQ(path->text(), QStringLiteral("/firmware/cam.bin"));
}

}  // namespace
}  // namespace velmora::test
