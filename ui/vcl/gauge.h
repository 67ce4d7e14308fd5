// The progress gauge: a horizontal bar in the fore colour (blue) on the
// button-face colour, filled in proportion to the progress, with the whole
// percentage written on it. Its values are exact at once; the bar is drawn
// again at most at screen rate, and only when the percentage it shows
// changes. To assistive technology it is a progress bar with the gauge's
// values (gauge_accessible.h); while some listens, each change is announced
// to it, at most once a frame too.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

#include "ui/vcl/controls.h"
#include "ui/vcl/screen_rate_drawing.h"

namespace dupereap::vcl {

class TGauge : public TControl {
 public:
  explicit TGauge(TWinControl* parent);

  int64_t MinValue() const { return min_; }
  int64_t MaxValue() const { return max_; }
  int64_t Progress() const { return progress_; }
  // Any value different from the current maximum is stored and shown; it is
  // not compared with the minimum or the progress.
  void SetMaxValue(int64_t value);
  // A value equal to the current progress, below the minimum or above the
  // maximum is ignored; any other is stored and shown.
  void SetProgress(int64_t value);

  // Whole percentage done; 0 when maximum equals minimum.
  int64_t PercentDone() const;
  // The text written on the bar.
  QString PercentText() const;

  QColor ForeColor() const { return Qt::blue; }

 private:
  // Asks for a drawing when the percentage shown is no longer `before`:
  // bar and text depend on nothing else; asks for an announcement of the
  // new values when assistive technology listens.
  void Changed(int64_t percent_before);

  ScreenRateDrawing drawing_;
  ScreenRateDrawing announcement_;
  int64_t min_ = 0;
  int64_t max_ = 100;
  int64_t progress_ = 0;
};

}  // namespace dupereap::vcl
