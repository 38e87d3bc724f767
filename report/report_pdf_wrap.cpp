#include "report/report_pdf_wrap.h"

#include <algorithm>

namespace velmora::pdf {
namespace {

// Breaks a word too wide for any line: as many characters a line as fit.
void BreakWord(const QString& word, const QFontMetricsF& metrics, double width,
               QStringList& lines) {
    QString line;
    for (const QChar c : word) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += c;
    }
    lines.push_back(line);
}

}  // namespace

QStringList WrapText(const QString& text, const QFontMetricsF& metrics, double width) {
    // Most cells fit whole: one measure decides.
    if (metrics.horizontalAdvance(text) <= width) {
        return {text};
    }
    QStringList lines;
    const double space = metrics.horizontalAdvance(QLatin1Char(' '));
    QString line;
    double lineWidth = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const double wordWidth = metrics.horizontalAdvance(word);
        if (!line.isEmpty() && lineWidth + space + wordWidth <= width) {
            line += QLatin1Char(' ') + word;
            lineWidth += space + wordWidth;
            continue;
        }
        if (!line.isEmpty()) {
            lines.push_back(line);
        }
        if (wordWidth > width) {
            BreakWord(word, metrics, width, lines);
            line = lines.takeLast();
            lineWidth = metrics.horizontalAdvance(line);
        } else {
            line = word;
            lineWidth = wordWidth;
        }
    }
    if (!line.isEmpty() || lines.isEmpty()) {
        lines.push_back(line);
    }
    return lines;
}

double LongestWord(const QString& text, const QFontMetricsF& metrics) {
    double longest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        longest = std::max(longest, metrics.horizontalAdvance(word));
    }
    return longest;
}

}  // namespace velmora::pdf
