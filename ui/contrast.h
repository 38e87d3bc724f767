#pragma once

#include "ui/colours.h"

namespace velmora {

// WCAG 2's relative luminance of an sRGB colour: 0 for black, 1 for white.
double RelativeLuminance(Rgb colour);
// WCAG 2's contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double ContrastRatio(Rgb a, Rgb b);

}  // namespace velmora
