// The base classes of the controls: a control wraps one Qt widget placed by
// pixel geometry within its parent's client area, as the form designer left
// it; a windowed control holds children, docks the aligned ones and takes
// part in the tab order.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/vcl/notify_event.h"

namespace dupereap::vcl {

class TWinControl;

// An event filter with a function: returns true to eat the event.
class EventHook : public QObject {
 public:
  EventHook(QObject* watched, std::function<bool(QEvent*)> hook);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool(QEvent*)> hook_;
};

enum class TAlign { alNone, alTop, alBottom, alClient };

struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

class TControl : public TObject {
 public:
  // `widget` becomes a child of `parent`'s widget (none for a form).
  TControl(TWinControl* parent, QWidget* widget);
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  QWidget* Widget() const { return widget_; }
  TWinControl* Parent() const { return parent_; }

  virtual int Left() const;
  virtual int Top() const;
  virtual int Width() const;
  virtual int Height() const;
  // Places the control within its parent's client area; an aligned control
  // is docked again, a container re-docks its own children.
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  // What assistive technology (a screen reader) calls the control and says
  // it does, Shift-JIS. A control without a name of its own is called by
  // what it shows (a button by its caption, which then follows it).
  void SetAccessibleName(const std::string& sjis_name);
  void SetAccessibleDescription(const std::string& sjis_description);

 protected:
  // Called after the control's size changed, by whatever cause.
  virtual void Resized() {}

 private:
  friend class TWinControl;
  TWinControl* parent_;
  QPointer<QWidget> widget_;
  bool visible_ = true;
  TAlign align_ = TAlign::alNone;
};

class TWinControl : public TControl {
 public:
  TWinControl(TWinControl* parent, QWidget* widget);
  ~TWinControl() override;

  // Position among the parent's children in the tab order; -1 for none.
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int order) { tab_order_ = order; }
  // Whether the Tab key stops at this control.
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool stop);

  bool Focused() const;
  bool CanFocus() const;
  void SetFocus();

  // Focus gained and lost within the window (not when the whole window
  // becomes active or inactive).
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // The area within which children are placed and docked.
  virtual TRect ClientRect() const;

  // Docks the aligned children into the client area: top, then bottom, then
  // the one that fills the rest.
  void Realign();

  const std::vector<TControl*>& Controls() const { return controls_; }

  // Every focusable control below this one, in tab order.
  void CollectTabOrder(std::vector<TWinControl*>& out) const;

 protected:
  void Resized() override { Realign(); }
  // Runs OnEnter/OnExit from the widget's focus events.
  void WatchFocus(QWidget* focus_widget);
  // Filters `watched`'s events through `hook` while this control lives.
  void Hook(QObject* watched, std::function<bool(QEvent*)> hook);

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
  std::vector<QPointer<EventHook>> hooks_;
  int tab_order_ = -1;
  bool tab_stop_ = false;
  bool aligning_ = false;
};

}  // namespace dupereap::vcl
