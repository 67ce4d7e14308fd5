// The progress gauge over a window of the layer's own: a horizontal bar in
// the fore colour (blue) on the button-face colour, inside a sunken edge,
// filled in proportion to the progress, with the whole percentage written on
// it. Its values are exact at once; the bar is drawn again (the window
// invalidated, which the system paints at its own pace) only when the
// percentage it shows changes. The API is the Qt layer's, its percentage
// text a std::string.
#pragma once

#include <cstdint>
#include <string>

#include "ui/vcl/controls.h"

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
  std::string PercentText() const;

  // How many times the bar was asked to be drawn again.
  int64_t RedrawRequests() const { return redraw_requests_; }

 protected:
  bool WndProc(TMessage& message) override;

 private:
  void Changed(int64_t percent_before);
  void Paint();

  int64_t min_ = 0;
  int64_t max_ = 100;
  int64_t progress_ = 0;
  int64_t redraw_requests_ = 0;
};

}  // namespace dupereap::vcl
