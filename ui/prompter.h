#pragma once

#include <QString>

namespace velmora {

// Everything a window asks of the operator goes through here, so that tests can
// answer in its place.
class Prompter {
  public:
    virtual ~Prompter() = default;

    // A modal message titled with the application's name, with one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // The firmware file picker: the chosen file's full path, or empty when the
    // operator cancels.
    virtual QString PickFirmwareFile() = 0;
};

}  // namespace velmora
