// The base classes of the controls over Win32: a control owns one window of
// the system (a standard control's class, or one of the layer's own),
// placed by pixel geometry within its parent's client area, as the form
// designer left it; a windowed control holds children, docks the aligned
// ones and takes part in the tab order. The API is the Qt layer's, so that
// the form's code is the same over both; the Windows API stays out of the
// headers (a window is a WindowHandle, the system's HWND).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/vcl/notify_event.h"

struct HWND__;

namespace dupereap::vcl {

using WindowHandle = HWND__*;

class TWinControl;

enum class TAlign { alNone, alTop, alBottom, alClient };

struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// One message of a control's window, as its window procedure gets it.
struct TMessage {
  unsigned msg = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
  intptr_t result = 0;
};

class TControl : public TObject {
 public:
  // Creates the control's window of `window_class` (a system class, or one
  // of the layer's own) with `style`, as a child of `parent`'s window (none
  // for a form).
  TControl(TWinControl* parent, const wchar_t* window_class, uint32_t style,
           uint32_t ex_style = 0);
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  WindowHandle Handle() const { return handle_; }
  TWinControl* Parent() const { return parent_; }
  // The control whose window `window` is; null for any other window.
  static TControl* FromHandle(WindowHandle window);

  virtual int Left() const { return left_; }
  virtual int Top() const { return top_; }
  virtual int Width() const { return width_; }
  virtual int Height() const { return height_; }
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

  // What assistive technology calls the control and says it does,
  // Shift-JIS. Kept with the control; the window system is not told yet.
  void SetAccessibleName(const std::string& sjis_name) {
    accessible_name_ = sjis_name;
  }
  void SetAccessibleDescription(const std::string& sjis_description) {
    accessible_description_ = sjis_description;
  }
  const std::string& AccessibleName() const { return accessible_name_; }
  const std::string& AccessibleDescription() const {
    return accessible_description_;
  }

 protected:
  // Called after the control's size changed, by whatever cause.
  virtual void Resized() {}
  // The control's own handling of a message of its window, before the
  // system's: true when handled, with its result in `message`.
  virtual bool WndProc(TMessage& /*message*/) { return false; }
  // A notification the control's window sent its parent (WM_COMMAND's
  // code).
  virtual void Notified(unsigned /*code*/) {}
  // The control's window got the focus, before OnEnter runs.
  virtual void FocusGained() {}
  // Owner drawing: `item` is the system's DRAWITEMSTRUCT.
  virtual void DrawItem(const void* /*item*/) {}
  // The height of the control's window for the control's height (a drop-down
  // box's window holds its list too).
  virtual int WindowHeight(int height) const { return height; }
  // Whether the control shows its text on the window colour (an edit box),
  // not on the button face (a check box, a group box's caption).
  virtual bool OnWindowColour() const { return false; }
  // Whether the control and its containers up to the form are visible.
  bool VisibleInForm() const;

 private:
  friend class TWinControl;
  friend struct ControlWindows;
  TWinControl* parent_;
  WindowHandle handle_ = nullptr;
  // The system's window procedure of a standard control's class.
  void* original_procedure_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  TAlign align_ = TAlign::alNone;
  std::string accessible_name_;
  std::string accessible_description_;
};

class TWinControl : public TControl {
 public:
  TWinControl(TWinControl* parent, const wchar_t* window_class, uint32_t style,
              uint32_t ex_style = 0);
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

 private:
  friend class TControl;
  friend struct ControlWindows;
  std::vector<TControl*> controls_;
  int tab_order_ = -1;
  bool tab_stop_ = false;
  bool aligning_ = false;
};

}  // namespace dupereap::vcl
