// The icons the package installs: each rendered size is the drawing at that
// size, transparent outside the rounded square and opaque inside it, and
// the drawing the window shows is transparent in the same places. (A
// GoogleTest program, named apart from the *_test.cpp files, which the
// layer check keeps free of Qt outside the window's layers; this one checks
// Qt images.)
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdlib>

#include "ui/vcl/main_icon.h"

namespace {

// Points of the 32-pixel drawing, and what each must be.
struct Probe {
  int x;
  int y;
  bool opaque;
  const char* what;
};
constexpr Probe kProbes[] = {
    {0, 0, false, "top-left corner"},
    {31, 0, false, "top-right corner"},
    {0, 31, false, "bottom-left corner"},
    {31, 31, false, "bottom-right corner"},
    {1, 1, false, "outside the rounded corner"},
    {16, 16, true, "the post"},
    {8, 4, true, "the grey square"},
    {24, 28, true, "the square's lower edge"},
};

QImage IconFile(int size) {
  const char* dir = std::getenv("DUPEREAP_ICON_DIR");
  if (dir == nullptr) return {};
  return QImage(QString("%1/%2x%2/dupereap.png").arg(dir).arg(size))
      .convertToFormat(QImage::Format_ARGB32);
}

TEST(MainIcon, TransparentAroundTheSquareOpaqueInside) {
  const QImage drawing =
      dupereap::vcl::DrawMainIcon().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(drawing.size(), QSize(32, 32));
  for (const Probe& probe : kProbes) {
    EXPECT_EQ(qAlpha(drawing.pixel(probe.x, probe.y)), probe.opaque ? 255 : 0)
        << probe.what;
  }
}

TEST(MainIcon, EveryInstalledSizeIsTheDrawingWithItsTransparency) {
  const char* sizes = std::getenv("DUPEREAP_ICON_SIZES");
  if (sizes == nullptr || std::getenv("DUPEREAP_ICON_DIR") == nullptr) {
    GTEST_SKIP() << "no rendered icons given (DUPEREAP_ICON_DIR)";
  }
  const QImage drawing =
      dupereap::vcl::DrawMainIcon().convertToFormat(QImage::Format_ARGB32);
  for (const QString& size_text : QString(sizes).split(',')) {
    const int size = size_text.toInt();
    SCOPED_TRACE(size);
    const QImage icon = IconFile(size);
    ASSERT_EQ(icon.size(), QSize(size, size));
    for (const Probe& probe : kProbes) {
      // The middle of the drawing's pixel, at this size.
      const int x = (2 * probe.x + 1) * size / 64;
      const int y = (2 * probe.y + 1) * size / 64;
      const QRgb pixel = icon.pixel(x, y);
      if (size % 32 == 0) {
        // Whole multiples repeat the drawing's pixels exactly.
        EXPECT_EQ(pixel, drawing.pixel(probe.x, probe.y)) << probe.what;
      } else if (probe.opaque) {
        // Smoothed sizes blend a pixel with its neighbours: mostly opaque
        // inside, mostly see-through outside.
        EXPECT_GT(qAlpha(pixel), 128) << probe.what;
      } else {
        EXPECT_LT(qAlpha(pixel), 128) << probe.what;
      }
    }
  }
}

}  // namespace
