#include "ui/vcl/focus_frame_style.h"

#include <QStyleOption>

namespace dupereap::vcl {

namespace {

bool FocusNotShown(const QStyleOption& option) {
  return (option.state & QStyle::State_HasFocus) &&
         !(option.state & QStyle::State_KeyboardFocusChange);
}

// Calls `draw` with `option`, or, for a focused button or check box (both
// draw from a button's option) and for a focus frame, with a copy on the
// stack that tells the base style the focus came by keyboard. (Options are
// copied as their own type: QStyleOption's destructor is not virtual.)
template <typename Draw>
void DrawWithFocusShown(const QStyleOption* option, Draw draw) {
  if (option != nullptr && FocusNotShown(*option)) {
    if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option)) {
      QStyleOptionButton shown(*b);
      shown.state |= QStyle::State_KeyboardFocusChange;
      draw(&shown);
      return;
    }
    if (const auto* f = qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
      QStyleOptionFocusRect shown(*f);
      shown.state |= QStyle::State_KeyboardFocusChange;
      draw(&shown);
      return;
    }
  }
  draw(option);
}

}  // namespace

void FocusFrameStyle::drawPrimitive(PrimitiveElement element,
                                    const QStyleOption* option,
                                    QPainter* painter,
                                    const QWidget* widget) const {
  DrawWithFocusShown(option, [&](const QStyleOption* o) {
    QProxyStyle::drawPrimitive(element, o, painter, widget);
  });
}

void FocusFrameStyle::drawControl(ControlElement element,
                                  const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  DrawWithFocusShown(option, [&](const QStyleOption* o) {
    QProxyStyle::drawControl(element, o, painter, widget);
  });
}

}  // namespace dupereap::vcl
