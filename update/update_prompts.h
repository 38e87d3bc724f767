#pragma once

#include <QString>

namespace velmora {

// What the update needs from the operator. The window answers with dialog 203
// and message boxes; the command line and tests answer in code.
class UpdatePrompts {
  public:
    virtual ~UpdatePrompts() = default;

    // The update confirmation with the number of selected cameras; true for "Yes".
    virtual bool ConfirmUpdate(int cameraCount) = 0;
    // A modal message with one OK button.
    virtual void ShowUpdateMessage(const QString& text) = 0;
    // Closing the window while an update runs; true to cancel it and close.
    virtual bool ConfirmCancelUpdate() = 0;
};

}  // namespace velmora
