// Writes the program's icon as a PNG file, so that the desktop entry shows the
// very drawing the window carries. Run at build time:
//
//   render_icon SIZE OUT.png
//   render_icon ico OUT.ico
//
// SIZE is 16 to 1024. A multiple of the drawing's 32 pixels repeats each
// pixel (nearest neighbour), which keeps the 16-colour pixel art sharp
// instead of blurring it, and keeps the palette and its transparent entry.
// Any other size is the drawing blown up to the next multiple of 32,
// then scaled down smoothly: at 16, 22, 24 or 48 pixels no whole number of
// pixels stands for one of the drawing, and a nearest-neighbour cut would
// drop the thin lines (the strings, the outline) at random.
//
// `ico` writes the drawing as the Windows program's MAINICON: one image of
// 32 x 32 pixels in the 16 colours of the standard palette (4 bits a pixel),
// its transparent pixels in the icon's mask. The Windows build takes the
// file packaging/dupereap.ico, which a test keeps equal to this output.
#include <QImage>
#include <QString>
#include <cstdint>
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

// The drawing as an .ico file: the directory, one entry, and the image as a
// device-independent bitmap of twice the height (the colours, then the
// mask), rows from the bottom.
std::string IcoOf(const QImage& drawing) {
  std::string out;
  auto u8 = [&](unsigned v) { out.push_back(static_cast<char>(v & 0xff)); };
  auto u16 = [&](unsigned v) { u8(v); u8(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xffff); u16(v >> 16); };
  constexpr int kColours = 16;
  constexpr uint32_t kHeader = 40;
  constexpr uint32_t kColourBytes = kDrawingSize * kDrawingSize / 2;
  constexpr uint32_t kMaskBytes = kDrawingSize * kDrawingSize / 8;
  constexpr uint32_t kImageBytes = kHeader + kColours * 4 + kColourBytes + kMaskBytes;
  u16(0); u16(1); u16(1);  // the directory: an icon, one image
  u8(kDrawingSize); u8(kDrawingSize); u8(kColours); u8(0);
  u16(1); u16(4); u32(kImageBytes); u32(6 + 16);
  u32(kHeader); u32(kDrawingSize); u32(2 * kDrawingSize);
  u16(1); u16(4); u32(0); u32(kColourBytes + kMaskBytes);
  u32(0); u32(0); u32(kColours); u32(0);
  const QVector<QRgb> palette = drawing.colorTable();
  for (int i = 0; i < kColours; ++i) {
    const QRgb c = i < palette.size() ? palette[i] : 0;
    u8(qBlue(c)); u8(qGreen(c)); u8(qRed(c)); u8(0);
  }
  auto transparent = [&](int x, int y) {
    return drawing.pixelIndex(x, y) >= kColours;
  };
  for (int y = kDrawingSize - 1; y >= 0; --y) {
    for (int x = 0; x < kDrawingSize; x += 2) {
      auto index = [&](int at) {
        return transparent(at, y) ? 0 : drawing.pixelIndex(at, y);
      };
      u8(static_cast<unsigned>(index(x) << 4 | index(x + 1)));
    }
  }
  for (int y = kDrawingSize - 1; y >= 0; --y) {
    for (int x = 0; x < kDrawingSize; x += 8) {
      unsigned bits = 0;
      for (int b = 0; b < 8; ++b) {
        if (transparent(x + b, y)) bits |= 0x80u >> b;
      }
      u8(bits);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_icon SIZE OUT.png | ico OUT.ico\n");
    return 2;
  }
  if (std::string(argv[1]) == "ico") {
    const QImage drawing = dupereap::vcl::DrawMainIcon();
    if (drawing.format() != QImage::Format_Indexed8 ||
        drawing.width() != kDrawingSize || drawing.height() != kDrawingSize) {
      std::fprintf(stderr, "render_icon: the drawing is no 32x32 palette image\n");
      return 1;
    }
    const std::string ico = IcoOf(drawing);
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr ||
        std::fwrite(ico.data(), 1, ico.size(), file) != ico.size() ||
        std::fclose(file) != 0) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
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
