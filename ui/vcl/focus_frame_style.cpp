#include "ui/vcl/focus_frame_style.h"

#include <QStyleOption>
#include <memory>

namespace dupereap::vcl {

namespace {

// A copy of `option` that tells the base style the focus came by keyboard,
// for a focused button or check box (both draw from a button's option) and
// for a focus frame; null when nothing is to change.
std::unique_ptr<QStyleOption> WithFocusShown(const QStyleOption* option) {
  if (option == nullptr || !(option->state & QStyle::State_HasFocus) ||
      (option->state & QStyle::State_KeyboardFocusChange)) {
    return nullptr;
  }
  std::unique_ptr<QStyleOption> copy;
  if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
    copy = std::make_unique<QStyleOptionButton>(*button);
  } else if (const auto* frame =
                 qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
    copy = std::make_unique<QStyleOptionFocusRect>(*frame);
  } else {
    return nullptr;
  }
  copy->state |= QStyle::State_KeyboardFocusChange;
  return copy;
}

}  // namespace

void FocusFrameStyle::drawPrimitive(PrimitiveElement element,
                                    const QStyleOption* option,
                                    QPainter* painter,
                                    const QWidget* widget) const {
  const std::unique_ptr<QStyleOption> shown = WithFocusShown(option);
  QProxyStyle::drawPrimitive(element, shown ? shown.get() : option, painter,
                             widget);
}

void FocusFrameStyle::drawControl(ControlElement element,
                                  const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  const std::unique_ptr<QStyleOption> shown = WithFocusShown(option);
  QProxyStyle::drawControl(element, shown ? shown.get() : option, painter,
                           widget);
}

}  // namespace dupereap::vcl
