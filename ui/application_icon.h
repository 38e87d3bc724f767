#pragma once

#include <QIcon>
#include <QPixmap>

namespace velmora {

// The application's icon (resource 200): a camera on the dark background
// colour, drawn at the sizes window systems ask for. The main window shows it
// in its title bar and when minimised.
QIcon ApplicationIcon();

// The icon drawn at one size (pixels square); the package's icon files come
// from here too.
QPixmap DrawApplicationIcon(int size);

}  // namespace velmora
