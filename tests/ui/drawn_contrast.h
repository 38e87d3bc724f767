#pragma once

// Contrast as a window draws it: WCAG 2's ratio of colours read from pixels.
#include <cstdlib>

#include <QColor>
#include <QImage>
#include <QRect>

#include "ui/colours.h"
#include "ui/contrast.h"

namespace velmora::test {

inline Rgb RgbOf(const QColor& colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

inline double Contrast(const QColor& a, const QColor& b) {
    return ContrastRatio(RgbOf(a), RgbOf(b));
}

// The pixel of the area that stands out most from the background: the core
// of the text's strokes.
inline QColor Inkiest(const QImage& image, const QRect& area, const QColor& background) {
    QColor inkiest = background;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (Contrast(pixel, background) > Contrast(inkiest, background)) {
                inkiest = pixel;
            }
        }
    }
    return inkiest;
}

// Smoothing leaves the strokes' cores a shade off the text colour.
inline bool Near(const QColor& a, const QColor& b) {
    constexpr int kShade = 16;
    return std::abs(a.red() - b.red()) <= kShade && std::abs(a.green() - b.green()) <= kShade &&
           std::abs(a.blue() - b.blue()) <= kShade;
}

}  // namespace velmora::test
