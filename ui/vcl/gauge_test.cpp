#include "ui/vcl/gauge.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "ui/vcl/form.h"

namespace dupereap::vcl {
namespace {

// Columns of the gauge's top pixel row painted in the bar colour: the
// width of the bar the user sees.
int BarColumns(TGauge& gauge) {
  const QImage image = gauge.Widget()->grab().toImage();
  int blue = 0;
  for (int x = 0; x < image.width(); ++x) {
    if (QColor(image.pixel(x, 1)) == gauge.ForeColor()) ++blue;
  }
  return blue;
}

class GaugeTest : public ::testing::Test {
 protected:
  GaugeTest() : gauge(&form) { gauge.SetBounds(0, 0, 200, 25); }
  TForm form;
  TGauge gauge;
};

TEST_F(GaugeTest, StartsEmptyAtZeroPercent) {
  EXPECT_EQ(gauge.MaxValue(), 100);
  EXPECT_EQ(gauge.Progress(), 0);
  EXPECT_EQ(gauge.PercentText().toStdString(), "0%");
  EXPECT_EQ(BarColumns(gauge), 0);
}

struct ProgressCase {
  int64_t max;
  int64_t before;
  int64_t set;
  int64_t expected;
};

class GaugeProgressTest : public GaugeTest,
                          public ::testing::WithParamInterface<ProgressCase> {};

// Above the maximum, below the minimum: ignored, the gauge keeps its value.
TEST_P(GaugeProgressTest, IgnoresValuesOutsideItsRange) {
  const ProgressCase c = GetParam();
  gauge.SetMaxValue(c.max);
  gauge.SetProgress(c.before);
  gauge.SetProgress(c.set);
  EXPECT_EQ(gauge.Progress(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, GaugeProgressTest,
    ::testing::Values(ProgressCase{10, 4, 11, 4}, ProgressCase{10, 4, -1, 4},
                      ProgressCase{10, 4, 10, 10}, ProgressCase{10, 4, 0, 0},
                      ProgressCase{10, 4, 7, 7}, ProgressCase{0, 0, 1, 0}));

TEST_F(GaugeTest, BarAndPercentFollowTheProgress) {
  gauge.SetMaxValue(4);
  gauge.SetProgress(1);
  EXPECT_EQ(gauge.PercentText().toStdString(), "25%");
  EXPECT_EQ(BarColumns(gauge), 50);
  gauge.SetProgress(4);
  EXPECT_EQ(gauge.PercentText().toStdString(), "100%");
  EXPECT_EQ(BarColumns(gauge), 200);
}

TEST_F(GaugeTest, MaximumEqualToMinimumShowsZeroPercent) {
  gauge.SetMaxValue(4);
  gauge.SetProgress(4);
  gauge.SetMaxValue(0);  // an empty sweep side
  EXPECT_EQ(gauge.MaxValue(), 0);
  EXPECT_EQ(gauge.PercentText().toStdString(), "0%");
  EXPECT_EQ(BarColumns(gauge), 0);
}

// The maximum is stored without looking at the progress: a whole percentage
// above 100 is written, the bar stays full.
TEST_F(GaugeTest, MaximumIsNotComparedWithTheProgress) {
  gauge.SetMaxValue(10);
  gauge.SetProgress(8);
  gauge.SetMaxValue(4);
  EXPECT_EQ(gauge.MaxValue(), 4);
  EXPECT_EQ(gauge.Progress(), 8);
  EXPECT_EQ(gauge.PercentText().toStdString(), "200%");
  EXPECT_EQ(BarColumns(gauge), 200);
}

}  // namespace
}  // namespace dupereap::vcl
