#pragma once

#include <QImage>
#include <QSize>

namespace velmora {

// The dialogs' pictures by resource number.
enum class PictureId : int {
    kWarning = 300,      // orange warning triangle with a dark exclamation mark
    kInformation = 301,  // blue round sign with a white letter i
    kNetwork = 302,      // screen reading "IP", on a stand with a network plug
};

inline constexpr QSize kPictureSize{31, 28};

// The picture, 31 x 28 pixels of 24-bit colour on the dark background colour,
// so that it blends into the dialog it is drawn on.
QImage DrawPicture(PictureId id);

}  // namespace velmora
