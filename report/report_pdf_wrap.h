#pragma once

#include <QFontMetricsF>
#include <QString>
#include <QStringList>

namespace velmora::pdf {

// The text in lines no wider than `width`, broken between words; a word wider
// than the line is broken between its characters. An empty text is one empty line.
QStringList WrapText(const QString& text, const QFontMetricsF& metrics, double width);

// The width of the text's widest word: what a column needs at the least.
double LongestWord(const QString& text, const QFontMetricsF& metrics);

}  // namespace velmora::pdf
