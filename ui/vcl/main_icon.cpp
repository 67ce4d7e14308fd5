#include "ui/vcl/main_icon.h"

#include <QPainter>
#include <QVector>

namespace dupereap::vcl {

namespace {

// The 16 colours of the standard palette, then the transparent entry.
QVector<QRgb> IconPalette() {
  return {qRgb(0, 0, 0),      qRgb(128, 0, 0),     qRgb(0, 128, 0),
          qRgb(128, 128, 0),  qRgb(0, 0, 128),     qRgb(128, 0, 128),
          qRgb(0, 128, 128),  qRgb(192, 192, 192), qRgb(128, 128, 128),
          qRgb(255, 0, 0),    qRgb(0, 255, 0),     qRgb(255, 255, 0),
          qRgb(0, 0, 255),    qRgb(255, 0, 255),   qRgb(0, 255, 255),
          qRgb(255, 255, 255), qRgba(0, 0, 0, 0)};
}

// Each pixel of `canvas` as the index of its exact colour in `palette`.
// Done by hand: Qt's own conversion matches colours by nearest RGB and
// would give the see-through corners an opaque colour.
QImage ToIndexed(const QImage& canvas, const QVector<QRgb>& palette) {
  QImage indexed(canvas.size(), QImage::Format_Indexed8);
  indexed.setColorTable(palette);
  const int transparent = static_cast<int>(palette.size()) - 1;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const QRgb pixel = canvas.pixel(x, y);
      int index = transparent;
      if (qAlpha(pixel) != 0) {
        for (int i = 0; i < transparent; ++i) {
          if (palette[i] == (pixel | 0xff000000u)) index = i;
        }
      }
      indexed.setPixel(x, y, index);
    }
  }
  return indexed;
}

}  // namespace

QImage DrawMainIcon() {
  const QVector<QRgb> palette = IconPalette();
  const QColor light_grey(palette[7]);
  const QColor dark_grey(palette[8]);
  const QColor magenta(palette[13]);
  const QColor dark_magenta(palette[5]);
  const QColor green(palette[2]);
  const QColor black(palette[0]);

  // Drawn without antialiasing in palette colours only, so that the
  // conversion to the indexed image maps every pixel exactly; what the
  // drawing leaves out (the corners) stays transparent.
  QImage canvas(32, 32, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The rounded light-grey square.
    p.setPen(dark_grey);
    p.setBrush(light_grey);
    p.drawRoundedRect(QRect(1, 1, 29, 29), 5, 5);
    // The stand: a foot and a post.
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawRect(9, 25, 14, 3);
    p.drawRect(15, 8, 3, 17);
    p.drawRect(14, 5, 5, 3);
    // The beam, with the strings of the pans.
    p.setBrush(dark_grey);
    p.drawRect(5, 8, 23, 2);
    p.setPen(black);
    p.drawLine(6, 10, 4, 17);
    p.drawLine(6, 10, 9, 17);
    p.drawLine(26, 10, 23, 17);
    p.drawLine(26, 10, 28, 17);
    // The two pans.
    p.setPen(dark_magenta);
    p.setBrush(magenta);
    p.drawChord(QRect(2, 13, 10, 8), 180 * 16, 180 * 16);
    p.drawChord(QRect(21, 13, 10, 8), 180 * 16, 180 * 16);
  }
  return ToIndexed(canvas, palette);
}

}  // namespace dupereap::vcl
