// The gauge's widget: draws the bar and the percentage of its TGauge, and
// lets the gauge's accessible interface find the gauge it belongs to.
#pragma once

#include <QWidget>

namespace dupereap::vcl {

class TGauge;

class GaugeWidget : public QWidget {
 public:
  explicit GaugeWidget(const TGauge* gauge);

  const TGauge& Gauge() const { return *gauge_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TGauge* gauge_;
};

}  // namespace dupereap::vcl
