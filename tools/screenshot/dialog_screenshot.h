#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The names RunDialogScreenshot knows, in the order a gallery shows them.
QStringList ScreenshotDialogNames();

// Opens one dialog offscreen with a sample camera and saves its picture as a
// PNG: 0 when saved, 2 for a name it does not know. The name "all" saves every
// dialog into the folder `path`, as NAME.png.
int RunDialogScreenshot(const QString& name, const QString& path);

}  // namespace velmora
