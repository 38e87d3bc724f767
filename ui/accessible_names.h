#pragma once

#include <span>
#include <string_view>

#include <QWidget>

namespace velmora {

// What a screen reader says of one control, found by its object name below a
// window. An empty name leaves the control's own text (a button's, a
// label's) to name it; a label named here becomes the control's buddy, so it
// also names the control where no name is given.
struct AccessibleText {
    std::string_view objectName;
    std::string_view name;
    std::string_view description = {};
    std::string_view buddyLabel = {};
};

// Gives each listed control below `root` its name, description and buddy.
// A listed object name that is missing names nothing: a dialog's variants
// leave some controls out.
void NameControls(QWidget& root, std::span<const AccessibleText> texts);

}  // namespace velmora
