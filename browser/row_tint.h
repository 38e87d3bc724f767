#pragma once

#include <QVariant>

#include "cameras/camera_list.h"
#include "cameras/row_mark.h"

namespace velmora {

// A tinted row's two roles.
struct RowRoles {
    QVariant background;
    QVariant text;
};

// The outcome is newer than the flags, which the tooltip still names. Each tint
// brings its own text colour, so that the pair stays readable on any palette.
// Null when the row keeps the view's colours.
const RowRoles* TintOf(const RowMark* mark, RowFlags flags);

}  // namespace velmora
