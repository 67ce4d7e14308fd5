// Writes the program's icon as a PNG file, so that the desktop entry shows the
// very drawing the window carries. Run at build time:
//
//   render_icon SIZE OUT.png
//
// SIZE is 16 to 1024. A multiple of the drawing's 32 pixels repeats each
// pixel (nearest neighbour), which keeps the 16-colour pixel art sharp
// instead of blurring it, and keeps the palette and its transparent entry.
// Any other size is the drawing blown up to the next multiple of 32,
// then scaled down smoothly: at 16, 22, 24 or 48 pixels no whole number of
// pixels stands for one of the drawing, and a nearest-neighbour cut would
// drop the thin lines (the strings, the outline) at random.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/vcl/main_icon.h"

namespace {

constexpr int kDrawingSize = 32;

// Each pixel of `drawing` as a `factor` x `factor` block; palette images stay
// palette images, so the PNG keeps the 16 colours and the transparency.
QImage ScaleUp(const QImage& drawing, int factor) {
  const int size = drawing.width() * factor;
  const bool indexed = drawing.format() == QImage::Format_Indexed8;
  const QImage source =
      indexed ? drawing : drawing.convertToFormat(QImage::Format_ARGB32);
  QImage scaled(size, size, source.format());
  if (indexed) scaled.setColorTable(source.colorTable());
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (indexed) {
        scaled.setPixel(x, y, source.pixelIndex(x / factor, y / factor));
      } else {
        scaled.setPixel(x, y, source.pixel(x / factor, y / factor));
      }
    }
  }
  return scaled;
}

QImage IconOfSize(const QImage& drawing, int size) {
  if (size % kDrawingSize == 0) return ScaleUp(drawing, size / kDrawingSize);
  const int factor = (size + kDrawingSize - 1) / kDrawingSize;
  // Scaled with its alpha premultiplied, so that the transparent pixels'
  // colour does not bleed into the edge.
  const QImage sharp = ScaleUp(drawing, factor).convertToFormat(
      QImage::Format_ARGB32_Premultiplied);
  return sharp
      .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_icon SIZE OUT.png\n");
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || size < 16 || size > 1024) {
    std::fprintf(stderr, "render_icon: SIZE must be 16 to 1024\n");
    return 2;
  }
  // No application object: the drawing paints shapes into an image, which
  // needs no display, no fonts and no platform plugin.
  const QImage drawing = dupereap::vcl::DrawMainIcon();
  if (drawing.width() != kDrawingSize || drawing.height() != kDrawingSize) {
    std::fprintf(stderr, "render_icon: the drawing is %dx%d, not 32x32\n",
                 drawing.width(), drawing.height());
    return 1;
  }
  const QImage icon = IconOfSize(drawing, static_cast<int>(size));
  if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "render_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
