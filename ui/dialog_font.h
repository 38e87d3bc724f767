#pragma once

#include <QWidget>

namespace velmora {

// The templates' font: the toolkit's dialog face at 8 points.
void ApplyDialogFont(QWidget& window);

}  // namespace velmora
