#include "ui/vcl/gauge.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace dupereap::vcl {

namespace {

class GaugeWidget : public QWidget {
 public:
  explicit GaugeWidget(const TGauge* gauge) : gauge_(gauge) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect all = rect();
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(all, face);
    const int64_t percent = std::clamp<int64_t>(gauge_->PercentDone(), 0, 100);
    QRect bar = all;
    bar.setWidth(static_cast<int>(all.width() * percent / 100));
    p.fillRect(bar, gauge_->ForeColor());
    // The text in the bar's colour over the face, in the face's colour over
    // the bar, so that it reads wherever the bar's edge falls.
    const QString text = gauge_->PercentText();
    p.setClipRect(all.adjusted(bar.width(), 0, 0, 0));
    p.setPen(gauge_->ForeColor());
    p.drawText(all, Qt::AlignCenter, text);
    p.setClipRect(bar);
    p.setPen(face);
    p.drawText(all, Qt::AlignCenter, text);
  }

 private:
  const TGauge* gauge_;
};

}  // namespace

TGauge::TGauge(TWinControl* parent)
    : TControl(parent, new GaugeWidget(this)),
      drawing_([this] {
        if (QWidget* widget = Widget()) widget->update();
      }) {}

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
}

int64_t TGauge::PercentDone() const {
  if (max_ == min_) return 0;
  return (progress_ - min_) * 100 / (max_ - min_);
}

QString TGauge::PercentText() const {
  return QString::number(PercentDone()) + QLatin1Char('%');
}

}  // namespace dupereap::vcl
