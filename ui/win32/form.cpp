/*
 * Runs a top-level window: its geometry, size events, keyboard focus, activation and closing.
 * Position and size are read from the system at each call, since the user can change them at any
 * time. AfterConstruction must run once the derived form is complete, and Show comes after it.
 * WndProc receives the system's messages and passes them to the same helpers that the public
 * methods use, so a size change from any source docks the children and then runs OnResize.
 */
#include "ui/vcl/form.h"

#include <windows.h>
#undef Yield

#include <algorithm>
#include <vector>

#include "ui/vcl/win32_text.h"
#include "ui/vcl/window_classes.h"

namespace dupereap::vcl {

TForm::TForm()
    : TWinControl(nullptr, kFormClass,
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN) {}

TForm::~TForm() { Application->ForgetForm(this); }

void TForm::SetCaption(const std::string& sjis_caption) {
  caption_ = sjis_caption;
  SetWindowTextW(Handle(), WideOfSjis(sjis_caption).c_str());
}

namespace {
RECT WindowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}
}  // namespace

TFrame TForm::Frame() const {
  const RECT outer = WindowRect(Handle());
  // The client rectangle starts at 0,0, so its origin is converted to screen coordinates before it
  // is compared with the outer one. With an outer span of 100 to 500, a client origin at 108 and a
  // client width of 384, the left frame is 8 and the right one 500 - 492 = 8.
  RECT client{};
  GetClientRect(Handle(), &client);
  POINT origin{0, 0};
  ClientToScreen(Handle(), &origin);
  return {origin.x - outer.left, origin.y - outer.top,
          outer.right - (origin.x + client.right),
          outer.bottom - (origin.y + client.bottom)};
}

int TForm::Left() const { return WindowRect(Handle()).left; }
int TForm::Top() const { return WindowRect(Handle()).top; }
int TForm::Width() const {
  const RECT r = WindowRect(Handle());
  return r.right - r.left;
}
int TForm::Height() const {
  const RECT r = WindowRect(Handle());
  return r.bottom - r.top;
}

int TForm::ClientWidth() const {
  RECT r{};
  GetClientRect(Handle(), &r);
  return r.right;
}

int TForm::ClientHeight() const {
  RECT r{};
  GetClientRect(Handle(), &r);
  return r.bottom;
}

TRect TForm::ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

// The system delivers the size event (WM_SIZE) from within, shown or not.
void TForm::SetBounds(int left, int top, int width, int height) {
  SetWindowPos(Handle(), nullptr, left, top, std::max(0, width),
               std::max(0, height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::AfterConstruction() {
  // The stacking order is set before OnCreate runs, so a handler that changes tab orders has to
  // call for it again. The size event is sent last, so OnResize finds what OnCreate has set up.
  UpdateTabOrder();
  Application->Dispatch(OnCreate, this);
  HandleSizeEvent();
}

void TForm::HandleSizeEvent() {
  // Docking comes first, so that an OnResize handler sees the aligned children in their new
  // places.
  Realign();
  Application->Dispatch(OnResize, this);
}

namespace {
// Stacks each container's children in tab order, so that the system's own
// walks (a dialog manager's, assistive technology's) go the same way.
void StackInTabOrder(const TWinControl& container) {
  std::vector<TWinControl*> children;
  for (TControl* c : container.Controls()) {
    // A child without a tab order is left out, and so is everything below it.
    if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && w->TabOrder() >= 0) {
      children.push_back(w);
    }
  }
  // Children with equal tab orders keep their order in Controls().
  std::stable_sort(children.begin(), children.end(),
                   [](const TWinControl* a, const TWinControl* b) {
                     return a->TabOrder() < b->TabOrder();
                   });
  // Each child is put directly below the one before it: tab orders 2, 0, 1 end up stacked 0, 1, 2
  // from the top.
  HWND after = HWND_TOP;
  for (TWinControl* child : children) {
    SetWindowPos(child->Handle(), after, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = child->Handle();
    StackInTabOrder(*child);
  }
}
}  // namespace

void TForm::UpdateTabOrder() { StackInTabOrder(*this); }

bool TForm::HoldsFocus() const {
  HWND focus = GetFocus();
  return focus != nullptr && focus != Handle() && IsChild(Handle(), focus);
}

void TForm::FocusFirstControl() {
  if (HoldsFocus()) return;
  std::vector<TWinControl*> chain;
  CollectTabOrder(chain);
  for (TWinControl* c : chain) {
    if (c->CanFocus()) {
      c->SetFocus();
      return;
    }
  }
}

void TForm::SelectNext(bool backward) {
  std::vector<TWinControl*> chain;
  CollectTabOrder(chain);
  if (chain.empty()) return;
  const int n = static_cast<int>(chain.size());
  HWND focus = GetFocus();
  int at = -1;
  for (int i = 0; i < n; ++i) {
    HWND h = chain[i]->Handle();
    // The focus may be in a window inside a control's own, which counts as that control. The loop
    // runs on after a match, so the last one in the chain wins.
    if (h == focus || (focus != nullptr && IsChild(h, focus))) at = i;
  }
  // With no current control the walk starts at the first one, or at the last when going backward.
  // Otherwise it wraps round: with n = 4 and at = 0, one step back gives (-1 % 4 + 4) % 4 = 3. The
  // extra + n is needed because % keeps the sign in C++. Step n comes back to the starting
  // control.
  for (int step = 1; step <= n; ++step) {
    int i;
    if (at < 0) {
      i = backward ? n - step : step - 1;
    } else {
      i = ((backward ? at - step : at + step) % n + n) % n;
    }
    if (chain[i]->CanFocus()) {
      chain[i]->SetFocus();
      return;
    }
  }
}

void TForm::Show() {
  if (!shown_once_) {
    shown_once_ = true;
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    // An 800 pixel form on a 1920 pixel screen goes to x = 560. One larger than the screen starts
    // at 0, so that its caption and left edge stay in view.
    SetWindowPos(Handle(), nullptr,
                 std::max(0, (screen_width - Width()) / 2),
                 std::max(0, (screen_height - Height()) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The focused control wears its focus mark from the start, not only once
  // the keyboard has been used (the system's default for a mouse user).
  SendMessageW(Handle(), WM_CHANGEUISTATE,
               MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  SetActiveWindow(Handle());
  FocusFirstControl();
}

void TForm::Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

bool TForm::WndProc(TMessage& message) {
  switch (message.msg) {
    case WM_SIZE:
      // A minimized window has no useful client area, so the children keep their layout. Returning
      // false lets the system's own handling follow.
      if (message.wparam != SIZE_MINIMIZED) HandleSizeEvent();
      return false;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(message.lparam);
      auto point = [](const POINT& p) { return TPoint{p.x, p.y}; };
      TMinMaxInfo info{point(mmi->ptReserved), point(mmi->ptMaxSize),
                       point(mmi->ptMaxPosition), point(mmi->ptMinTrackSize),
                       point(mmi->ptMaxTrackSize)};
      // The record goes in with the system's values, so a limit that the form leaves alone goes
      // back unchanged.
      WMGetMinMaxInfo(info);
      auto back = [](const TPoint& p) { return POINT{p.x, p.y}; };
      mmi->ptReserved = back(info.ptReserved);
      mmi->ptMaxSize = back(info.ptMaxSize);
      mmi->ptMaxPosition = back(info.ptMaxPosition);
      mmi->ptMinTrackSize = back(info.ptMinTrackSize);
      mmi->ptMaxTrackSize = back(info.ptMaxTrackSize);
      message.result = 0;
      return true;
    }
    case WM_ACTIVATE:
      if (LOWORD(message.wparam) == WA_INACTIVE) {
        if (HoldsFocus()) saved_focus_ = GetFocus();
      } else if (HIWORD(message.wparam) == 0) {  // not minimized
        // The saved window may have been destroyed while the form was inactive, so it is checked
        // before it gets the focus back.
        if (saved_focus_ != nullptr && IsWindow(saved_focus_) &&
            IsChild(Handle(), saved_focus_)) {
          ::SetFocus(saved_focus_);
        } else {
          FocusFirstControl();
        }
      }
      // The system's default handling would put the focus on the form's own window, so the message
      // ends here.
      message.result = 0;
      return true;
    case WM_CLOSE:
      if (Application->InHandler()) {
        // A handler is in progress (a run yielding to the loop): carry the
        // close out when it has returned.
        if (!close_pending_) {
          // Further close requests during the same handler add no second callback. The flag is
          // cleared before Close runs again, so that a new request can be deferred in its turn.
          close_pending_ = true;
          Application->WhenBackInLoop([this] {
            close_pending_ = false;
            Close();
          });
        }
        message.result = 0;
        return true;
      }
      // Closing only hides the window; the default handling, which would destroy it, is not
      // reached, and the form can be shown again. For the main form it also ends the application.
      ShowWindow(Handle(), SW_HIDE);
      if (Application->MainForm() == this) Application->Terminate(0);
      message.result = 0;
      return true;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(Handle(), &r);
      FillRect(reinterpret_cast<HDC>(message.wparam), &r,
               GetSysColorBrush(COLOR_BTNFACE));
      // A nonzero result tells the system that the background is already painted.
      message.result = 1;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace dupereap::vcl
