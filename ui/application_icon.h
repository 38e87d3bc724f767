#pragma once

#include <QIcon>

namespace velmora {

// The application's icon (resource 200): a camera on the dark background
// colour, drawn at the sizes window systems ask for. The main window shows it
// in its title bar and when minimised.
QIcon ApplicationIcon();

}  // namespace velmora
