// MAINICON, the program's icon: 32 x 32 pixels, 16 colours, no transparent
// pixel. A balance scale (dark grey beam, two magenta pans, green stand) on
// a light-grey square with rounded corners, on white.
#pragma once

#include <QImage>

namespace dupereap::vcl {

// The icon as an indexed image whose colour table holds the 16 colours of
// the standard palette.
QImage DrawMainIcon();

}  // namespace dupereap::vcl
