#include "ui/vcl/gauge.h"

#include "ui/vcl/gauge_accessible.h"
#include "ui/vcl/gauge_widget.h"

namespace dupereap::vcl {

TGauge::TGauge(TWinControl* parent)
    : TControl(parent, new GaugeWidget(this)),
      drawing_([this] {
        if (QWidget* widget = Widget()) widget->update();
      }),
      announcement_([this] {
        GaugeAccessible::AnnounceValue(static_cast<GaugeWidget*>(Widget()),
                                       progress_);
      }) {
  GaugeAccessible::Install();
}

void TGauge::SetMaxValue(int64_t value) {
  if (value == max_) return;
  const int64_t before = PercentDone();
  max_ = value;
  Changed(before);
}

void TGauge::SetProgress(int64_t value) {
  if (value == progress_ || value < min_ || value > max_) return;
  const int64_t before = PercentDone();
  progress_ = value;
  Changed(before);
}

void TGauge::Changed(int64_t percent_before) {
  if (PercentDone() != percent_before) drawing_.Request();
  if (GaugeAccessible::Listening()) announcement_.Request();
}

int64_t TGauge::PercentDone() const {
  if (max_ == min_) return 0;
  return (progress_ - min_) * 100 / (max_ - min_);
}

QString TGauge::PercentText() const {
  return QString::number(PercentDone()) + QLatin1Char('%');
}

}  // namespace dupereap::vcl
