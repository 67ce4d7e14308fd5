// The gauge as a screen reader meets it: a progress bar whose values are
// the gauge's, and announcements of its changes, the latest value once a
// frame, none for a value the gauge ignores.
#include "ui/vcl/gauge_accessible.h"

#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "ui/vcl/form.h"
#include "ui/vcl/gauge.h"
#include "ui/vcl/screen_rate_drawing.h"

namespace dupereap::vcl {
namespace {

class GaugeAccessibleTest : public ::testing::Test {
 protected:
  GaugeAccessibleTest() : gauge(&form) {
    gauge.SetBounds(0, 0, 200, 25);
    GaugeAccessible::SetAnnouncementHook(
        [this](const QWidget& widget, int64_t progress) {
          EXPECT_EQ(&widget, gauge.Widget());
          heard.push_back(progress);
        });
  }
  ~GaugeAccessibleTest() override { GaugeAccessible::SetAnnouncementHook({}); }

  QAccessibleInterface* Interface() {
    return QAccessible::queryAccessibleInterface(gauge.Widget());
  }

  TForm form;
  TGauge gauge;
  std::vector<int64_t> heard;
};

TEST_F(GaugeAccessibleTest, IsAProgressBarWithTheGaugesValues) {
  QAccessibleInterface* node = Interface();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::ProgressBar);
  QAccessibleValueInterface* value = node->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->maximumValue().toLongLong(), 100);
  EXPECT_EQ(value->currentValue().toLongLong(), 0);
  gauge.SetMaxValue(3000000000);  // more rows than an int holds
  gauge.SetProgress(2999999999);
  EXPECT_EQ(value->minimumValue().toLongLong(), 0);
  EXPECT_EQ(value->maximumValue().toLongLong(), 3000000000);
  EXPECT_EQ(value->currentValue().toLongLong(), 2999999999);
  EXPECT_EQ(node->text(QAccessible::Value).toStdString(), "99%");
  // The run sets the progress; a reader's attempt changes nothing.
  value->setCurrentValue(5);
  EXPECT_EQ(gauge.Progress(), 2999999999);
}

TEST_F(GaugeAccessibleTest, AnnouncesTheLatestValueOnceAFrame) {
  gauge.SetMaxValue(10);
  gauge.SetProgress(3);
  gauge.SetProgress(5);
  EXPECT_TRUE(heard.empty());  // not before the frame ends
  ScreenRateDrawing::DrawAllRequested();
  EXPECT_EQ(heard, std::vector<int64_t>{5});
  gauge.SetProgress(11);  // above the maximum: ignored
  gauge.SetProgress(5);   // the current value: ignored
  ScreenRateDrawing::DrawAllRequested();
  EXPECT_EQ(heard, std::vector<int64_t>{5});
  gauge.SetProgress(6);  // the 1% steps the bar does not show are told too
  ASSERT_TRUE(QTest::qWaitFor([this] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (std::vector<int64_t>{5, 6}));
}

}  // namespace
}  // namespace dupereap::vcl
