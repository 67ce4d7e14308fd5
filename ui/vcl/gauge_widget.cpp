#include "ui/vcl/gauge_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "ui/vcl/gauge.h"

namespace dupereap::vcl {

GaugeWidget::GaugeWidget(const TGauge* gauge) : gauge_(gauge) {
  setFocusPolicy(Qt::NoFocus);
}

void GaugeWidget::paintEvent(QPaintEvent* /*event*/) {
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

}  // namespace dupereap::vcl
