#include "app/main_window_names.h"

#include <array>

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/button_shortcuts.h"
#include "protocol/qt_text.h"
#include "ui/accessible_names.h"

namespace velmora {
namespace {

// START keeps its own text for a name: it reads STOP while a search runs.
constexpr std::array<AccessibleText, 21> kMainWindowTexts = {{
    {"cameraTable", "Cameras",
     "The cameras found. The Menu key or Shift+F10 opens the commands for the selected rows"},
    {"findEdit", "Find", "Shows only the cameras whose MAC, IP address or version holds the text"},
    {"firmwarePathEdit", "Firmware file", "The firmware file that UPDATE sends"},
    {"searchProgress", "Search progress"},
    {"startButton", {}, "Searches the network for cameras, or stops the running search"},
    {"ipChangeButton", "IP change", "Sets the addresses of the selected cameras"},
    {"updateButton", {}, "Sends the firmware file to the selected cameras"},
    {"allClearButton", "All clear", "Empties the list; the cameras are not changed"},
    {"deleteButton", {}, "Takes the selected cameras off the list; the cameras are not changed"},
    {"webButton", {}, "Opens the selected camera's web page"},
    {"dhcpButton", {}, "Turns the DHCP client of the selected cameras on or off"},
    {"rebootButton", {}, "Restarts the selected cameras"},
    {"autoIpButton", "Auto IP", "Turns the automatic address of the selected cameras on or off"},
    {"macButton", {}, "Changes the MAC address of the selected cameras"},
    {"factoryButton", {}, "Resets the selected cameras to their factory settings"},
    {"browseButton", "Choose the firmware file", "Picks the file that UPDATE sends"},
    {"exportButton", {}, "Saves the listed cameras as a site plan"},
    {"planButton", {}, "Opens a site plan to check and apply"},
    {"reportButton", {}, "Writes the handover report of the listed cameras"},
    {"modeLabel", {}, "The mode the program runs in"},
    {"versionLabel", {}, "The program's version"},
}};

}  // namespace

void NameMainWindowControls(QWidget& window) {
    NameControls(window, kMainWindowTexts);
    // The keys are not Qt's button shortcuts, so nothing else tells them.
    for (const ButtonShortcut& entry : kButtonShortcuts) {
        if (auto* button = window.findChild<QPushButton*>(QStringFromLatin1(entry.objectName))) {
            const QString key = QKeySequence(entry.keys).toString(QKeySequence::NativeText);
            button->setAccessibleDescription(button->accessibleDescription() %
                                             QStringLiteral(" (") % key % QStringLiteral(")"));
        }
    }
    // A field's clear button is Qt's own and has no text.
    for (QLineEdit* field : window.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        for (QToolButton* clear : field->findChildren<QToolButton*>()) {
            clear->setAccessibleName(QStringLiteral("Clear ") % field->accessibleName());
        }
    }
}

}  // namespace velmora
