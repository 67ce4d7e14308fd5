// MAINICON, the program's icon: 32 x 32 pixels, 16 colours. A balance scale
// (dark grey beam, two magenta pans, green stand) on a light-grey square
// with rounded corners; outside the square the icon is transparent.
#pragma once

#include <QImage>

namespace dupereap::vcl {

// The icon as an indexed image whose colour table holds the 16 colours of
// the standard palette and, last, one transparent entry.
QImage DrawMainIcon();

}  // namespace dupereap::vcl
