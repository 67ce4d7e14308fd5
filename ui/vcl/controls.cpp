/*
 * Keeps a tree of control objects in step with Qt's widget tree: a control joins its parent's list
 * when built and leaves it when destroyed. A size change made through SetBounds calls Resized,
 * which in a windowed control docks the children again; a child's new bounds, alignment or
 * visibility can start the same docking in its parent. Event filters carry focus events to OnEnter
 * and OnExit through the global Application, which must exist before such an event arrives.
 */
#include "ui/vcl/controls.h"

#include <QFocusEvent>
#include <algorithm>

#include "ui/vcl/application.h"
#include "ui/vcl/qt_text.h"

namespace dupereap::vcl {

EventHook::EventHook(QObject* watched, std::function<bool(QEvent*)> hook)
    : QObject(watched), hook_(std::move(hook)) {
  watched->installEventFilter(this);
}

bool EventHook::eventFilter(QObject* /*watched*/, QEvent* event) {
  return hook_(event);
}

TControl::TControl(TWinControl* parent, QWidget* widget)
    : parent_(parent), widget_(widget) {
  if (parent_ != nullptr) {
    widget_->setParent(parent_->Widget());
    parent_->controls_.push_back(this);
  }
}

TControl::~TControl() {
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this),
                   siblings.end());
  }
  // Qt deletes child widgets with their parent widget, so this one may be gone already; the
  // QPointer is then null and the delete does nothing.
  delete widget_.data();
}

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  const QSize old_size = widget_->size();
  widget_->setGeometry(left, top, width, height);
  // Compares the size the widget really took, as Qt may clamp the one asked for; a plain move
  // leaves the children as docked.
  if (widget_->size() != old_size) Resized();
  if (align_ != TAlign::alNone && parent_ != nullptr && !parent_->aligning_) {
    parent_->Realign();
  }
}

void TControl::SetVisible(bool visible) {
  // Kept apart from the widget's own state, which reads as not visible until the window is shown,
  // so that docking works before then.
  visible_ = visible;
  widget_->setVisible(visible);
  if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetAccessibleName(const std::string& sjis_name) {
  widget_->setAccessibleName(ToQt(sjis_name));
}

void TControl::SetAccessibleDescription(const std::string& sjis_description) {
  widget_->setAccessibleDescription(ToQt(sjis_description));
}

TWinControl::TWinControl(TWinControl* parent, QWidget* widget)
    : TControl(parent, widget) {}

TWinControl::~TWinControl() {
  // The widget outlives this part of the object (TControl deletes it): no
  // event of its going away may reach the handlers here.
  for (const QPointer<EventHook>& hook : hooks_) delete hook.data();
  // Children that outlive this object must not reach into its list from their destructors.
  for (TControl* child : controls_) child->parent_ = nullptr;
}

void TWinControl::SetTabStop(bool stop) {
  tab_stop_ = stop;
  Widget()->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TWinControl::Focused() const { return Widget()->hasFocus(); }

bool TWinControl::CanFocus() const {
  QWidget* w = Widget();
  // Asks about visibility up to the window only, so a control can qualify before the window itself
  // is shown.
  return w->isEnabled() && w->focusPolicy() != Qt::NoFocus &&
         w->isVisibleTo(w->window());
}

void TWinControl::SetFocus() { Widget()->setFocus(Qt::OtherFocusReason); }

TRect TWinControl::ClientRect() const {
  return {0, 0, Widget()->width(), Widget()->height()};
}

void TWinControl::Realign() {
  if (aligning_) return;
  aligning_ = true;
  // The free area shrinks with each docked control: in 300 x 200, a top one of height 30 and a
  // bottom one of 20 leave the client one 150 high from y = 30. Of several bottom ones, the first
  // in the list lies lowest.
  TRect r = ClientRect();
  auto dock = [&](TAlign which) {
    for (TControl* c : controls_) {
      if (c->Align() != which || !c->Visible()) continue;
      switch (which) {
        case TAlign::alTop:
          c->SetBounds(r.left, r.top, r.Width(), c->Height());
          r.top += c->Height();
          break;
        case TAlign::alBottom:
          c->SetBounds(r.left, r.bottom - c->Height(), r.Width(), c->Height());
          r.bottom -= c->Height();
          break;
        case TAlign::alClient:
          c->SetBounds(r.left, r.top, r.Width(), std::max(0, r.Height()));
          break;
        case TAlign::alNone:
          break;
      }
    }
  };
  dock(TAlign::alTop);
  dock(TAlign::alBottom);
  dock(TAlign::alClient);
  aligning_ = false;
}

void TWinControl::CollectTabOrder(std::vector<TWinControl*>& out) const {
  std::vector<TWinControl*> children;
  for (TControl* c : controls_) {
    auto* w = dynamic_cast<TWinControl*>(c);
    // A hidden child, or one with order -1, is left out together with everything below it.
    if (w != nullptr && w->Visible() && w->TabOrder() >= 0) {
      children.push_back(w);
    }
  }
  // Stable, so children with equal tab orders keep the order in which they were created.
  std::stable_sort(children.begin(), children.end(),
                   [](const TWinControl* a, const TWinControl* b) {
                     return a->TabOrder() < b->TabOrder();
                   });
  for (TWinControl* child : children) {
    if (child->TabStop()) out.push_back(child);
    child->CollectTabOrder(out);
  }
}

namespace {
// Focus moving in or out of the whole window is not a change of the
// control with the focus.
bool MovesWithinWindow(const QEvent* event) {
  const auto reason = static_cast<const QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason &&
         reason != Qt::PopupFocusReason;
}
}  // namespace

void TWinControl::Hook(QObject* watched, std::function<bool(QEvent*)> hook) {
  hooks_.emplace_back(new EventHook(watched, std::move(hook)));
}

void TWinControl::WatchFocus(QWidget* focus_widget) {
  // Returns false so that the widget still handles its own focus event after the handler has run.
  Hook(focus_widget, [this](QEvent* event) {
    if (event->type() == QEvent::FocusIn && MovesWithinWindow(event)) {
      Application->Dispatch(OnEnter, this);
    } else if (event->type() == QEvent::FocusOut && MovesWithinWindow(event)) {
      Application->Dispatch(OnExit, this);
    }
    return false;
  });
}

}  // namespace dupereap::vcl
