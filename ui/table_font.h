#pragma once

#include <QFont>
#include <QWidget>

namespace velmora {

// The camera table's face: narrow enough that the widest address, MAC, run
// time and firmware text fit whole in their columns at the dialog font's
// 8 points. It comes with the fonts-liberation package, which the program
// depends on; nothing is bundled.
inline constexpr const char* kTableFontFamily = "Liberation Sans Narrow";
inline constexpr int kTableFontPoints = 8;

QFont TableFont();
// The table's font, for the cells and the column titles alike.
void ApplyTableFont(QWidget& table);

}  // namespace velmora
