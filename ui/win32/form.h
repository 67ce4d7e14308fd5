// The form over Win32: a top-level window (a sizeable frame with system
// menu, minimize and maximize boxes) whose size is given as the outer size,
// frame and caption included, with its creation and size events, the
// window-size query (WM_GETMINMAXINFO), the first centred showing, the Tab
// key's walk through the tab order, and the close request that waits for the
// handler in progress. The API is the Qt layer's.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "ui/vcl/application.h"
#include "ui/vcl/controls.h"

namespace dupereap::vcl {

struct TPoint {
  int x = 0;
  int y = 0;
};

// The system's record of size limits, as the window-size query hands it.
struct TMinMaxInfo {
  TPoint ptReserved;
  TPoint ptMaxSize;
  TPoint ptMaxPosition;
  TPoint ptMinTrackSize;
  TPoint ptMaxTrackSize;
};

// Frame widths around the client area.
struct TFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Horizontal() const { return left + right; }
  int Vertical() const { return top + bottom; }
};

class TForm : public TWinControl {
 public:
  TForm();
  ~TForm() override;

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& sjis_caption);

  // Outer geometry: frame and caption included.
  int Left() const override;
  int Top() const override;
  int Width() const override;
  int Height() const override;
  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const;
  int ClientHeight() const;
  TRect ClientRect() const override;

  // The frame the system gives the window.
  TFrame Frame() const;

  // Creation event, then the first size event, before any showing.
  void AfterConstruction();
  // Shows the window; the first showing centres it on the screen. The focus
  // goes to the first control in tab order when no control has it.
  void Show();
  // Asks the window to close. During an event handler the request is noted
  // and carried out once the handler has returned to the message loop.
  void Close();

  // Moves the focus to the next control in tab order that can take it (the
  // previous one with `backward`), round to the first: the Tab key.
  void SelectNext(bool backward);

  TNotifyEvent OnCreate;
  TNotifyEvent OnResize;

 protected:
  // The window-size query: a form sets the limits it needs in `info`.
  virtual void WMGetMinMaxInfo(TMinMaxInfo& /*info*/) {}
  // The Tab key's order is the controls' tab orders, read at each press;
  // the windows' stacking order follows it too.
  void UpdateTabOrder();
  bool WndProc(TMessage& message) override;

 private:
  void HandleSizeEvent();
  void FocusFirstControl();
  // Whether the control with the focus is one of this form's.
  bool HoldsFocus() const;

  std::string caption_;
  bool shown_once_ = false;
  bool close_pending_ = false;
  // The control that had the focus when the window was last deactivated.
  WindowHandle saved_focus_ = nullptr;
};

// Creates a form as the application does: the first form created becomes
// the main form; its creation event and first size event run before it is
// ever shown.
template <class T, class... Args>
std::unique_ptr<T> CreateForm(Args&&... args) {
  auto form = std::make_unique<T>(std::forward<Args>(args)...);
  Application->SetMainForm(form.get());
  form->AfterConstruction();
  return form;
}

}  // namespace dupereap::vcl
