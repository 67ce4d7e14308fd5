// The application's style, drawing the focus frame of the focused control
// whenever it has the focus. Qt's own styles draw it only once the focus has
// moved by keyboard in that window, so the start button, which has the
// focus when the window opens and starts a run on a press of Space, showed
// no sign of it.
#pragma once

#include <QProxyStyle>

namespace dupereap::vcl {

class FocusFrameStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                     QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option,
                   QPainter* painter,
                   const QWidget* widget = nullptr) const override;
};

}  // namespace dupereap::vcl
