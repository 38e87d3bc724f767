#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "commands/menu_entries.h"
#include "onvif/credentials.h"
#include "protocol/search_packet.h"

namespace velmora {

// Which question dialog 204 asks.
enum class SelectMode { kDhcp = 0, kAutoIp = 1 };

// What "Apply" of the IP change dialog hands back.
struct IpChangeAnswer {
    SearchPacket record;  // the first camera's record, edited
    bool continuous = false;
};

// What OK of the ONVIF login dialog hands back.
struct OnvifLoginAnswer {
    onvif::Credential login;
    bool remember = false;  // "Remember in the keyring"
};

// Everything the commands ask of the operator. The window answers with message
// boxes, its dialogs and a pop-up menu; the command line and tests answer in code.
// Every question returns nothing when the operator cancels.
class CommandPrompts {
  public:
    virtual ~CommandPrompts() = default;

    // A modal message titled with the application's name, with one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // The same message with a text the operator can select and copy, such as
    // an address to open by hand.
    virtual void ShowTextToCopy(const QString& text) = 0;
    // Dialog 202 for the selected count and a copy of the first selected record.
    virtual std::optional<IpChangeAnswer> AskIpChange(int selectedCount,
                                                      const SearchPacket& record) = 0;
    // Dialog 204: true for "ON", false for "OFF".
    virtual std::optional<bool> AskSelect(SelectMode mode, int selectedCount) = 0;
    // The MAC change dialog: the copy with its new MAC filled in.
    virtual std::optional<SearchPacket> AskMacChange(int selectedCount,
                                                     const SearchPacket& record) = 0;
    // The firmware file picker: the full path, or empty on cancel.
    virtual QString PickFirmwareFile() = 0;
    // The context menu at the pointer: the chosen entry's command.
    virtual std::optional<Command> ChooseMenuEntry(const std::vector<MenuEntry>& entries) = 0;
    // The ONVIF login dialog for the cameras that need one (the first named
    // by its MAC or address).
    virtual std::optional<OnvifLoginAnswer> AskOnvifLogin(int cameraCount,
                                                          const QString& firstCamera) = 0;
};

}  // namespace velmora
