/*
 * Ties each control object to a Win32 window and routes the window's messages to it. The window's
 * user data holds the object; the window procedure looks it up, handles notifications, colours and
 * focus itself, offers the rest to the control's WndProc, and passes what is left to the system.
 * Object and window can go in either order, so each side cuts the link when it goes. Parents keep
 * their children in creation order, and both docking and the tab order are worked out from that
 * list.
 */
#include "ui/vcl/controls.h"

#include <windows.h>
#undef Yield

#include <algorithm>

#include "ui/vcl/application.h"
#include "ui/vcl/window_classes.h"

namespace dupereap::vcl {

// The one window procedure of every control's window: the layer's own
// classes are registered with it, standard controls are subclassed to it.
struct ControlWindows {
  static LRESULT Handle(TControl& control, HWND window, UINT msg, WPARAM wparam,
                        LPARAM lparam);
  static LRESULT CallSystem(TControl& control, HWND window, UINT msg,
                            WPARAM wparam, LPARAM lparam) {
    // No procedure was replaced for the layer's own classes, so the system default is the end of
    // the line. A subclassed standard control needs its class's procedure, or it would neither
    // draw nor edit.
    if (control.original_procedure_ == nullptr) {
      return DefWindowProcW(window, msg, wparam, lparam);
    }
    return CallWindowProcW(
        reinterpret_cast<WNDPROC>(control.original_procedure_), window, msg,
        wparam, lparam);
  }
  static void Forget(TControl& control) { control.handle_ = nullptr; }
};

namespace {

TControl* ControlOf(HWND window) {
  if (window == nullptr) return nullptr;
  // Zero user data reads as no control: the state before the object is attached and after either
  // side has cut the link.
  return reinterpret_cast<TControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Whether focus moving from or to `other` stays within `window`'s form: a
// focus change from or to another window (the whole window activated or
// deactivated) is no change of the control with the focus.
bool WithinSameForm(HWND window, HWND other) {
  if (other == nullptr) return false;
  return GetAncestor(window, GA_ROOT) == GetAncestor(other, GA_ROOT);
}

}  // namespace

LRESULT CALLBACK ControlWindowProcedure(HWND window, UINT msg, WPARAM wparam,
                                        LPARAM lparam) {
  TControl* control = ControlOf(window);
  // The layer's own classes get their object here, from the last argument of CreateWindowExW, so
  // that later creation messages reach it. handle_ is still unset during those, as CreateWindowExW
  // has not returned yet.
  if (control == nullptr && msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    control = static_cast<TControl*>(create->lpCreateParams);
    if (control != nullptr) {
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(control));
    }
  }
  if (control == nullptr) return DefWindowProcW(window, msg, wparam, lparam);
  return ControlWindows::Handle(*control, window, msg, wparam, lparam);
}

LRESULT ControlWindows::Handle(TControl& control, HWND window, UINT msg,
                               WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_COMMAND:
      // lparam is the control's window, or 0 for menus and accelerators, which go on to WndProc.
      // The high word of wparam is the notification: 0x03000065 is EN_CHANGE (0x0300) from the
      // control with id 101.
      if (lparam != 0) {
        if (TControl* child = ControlOf(reinterpret_cast<HWND>(lparam))) {
          child->Notified(HIWORD(wparam));
          return 0;
        }
      }
      break;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (TControl* child = ControlOf(item->hwndItem)) {
        child->DrawItem(item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      // Every control on the button face, as the form and its containers
      // are, but those that show text to read and edit.
      TControl* child = ControlOf(reinterpret_cast<HWND>(lparam));
      // The control decides, not the message, because a read-only or disabled edit asks with
      // WM_CTLCOLORSTATIC. Only a window without an object is judged by the message.
      const bool window_colour =
          child != nullptr ? child->OnWindowColour()
                           : msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      const int colour = window_colour ? COLOR_WINDOW : COLOR_BTNFACE;
      HDC dc = reinterpret_cast<HDC>(wparam);
      // The text background has to match the returned brush, or the text would stand in a box of
      // another colour.
      SetBkColor(dc, GetSysColor(colour));
      SetTextColor(dc, GetSysColor(window_colour ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(colour));
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The system goes first, so that OnEnter and OnExit find the control's own focus handling
      // done. wparam names the other window: the one losing focus for WM_SETFOCUS, the one gaining
      // it for WM_KILLFOCUS.
      const LRESULT result = CallSystem(control, window, msg, wparam, lparam);
      if (msg == WM_SETFOCUS) control.FocusGained();
      auto* win_control = dynamic_cast<TWinControl*>(&control);
      if (win_control != nullptr &&
          WithinSameForm(window, reinterpret_cast<HWND>(wparam))) {
        Application->Dispatch(
            msg == WM_SETFOCUS ? win_control->OnEnter : win_control->OnExit,
            win_control);
      }
      return result;
    }
    case WM_NCDESTROY: {
      // The window is going, perhaps along with its parent's, while the object lives on. Clearing
      // handle_ below keeps the destructor from destroying the window a second time.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      const LRESULT result = CallSystem(control, window, msg, wparam, lparam);
      Forget(control);
      return result;
    }
    default:
      break;
  }
  TMessage message{msg, wparam, lparam, 0};
  // True means the control has dealt with the message and its result stands; otherwise the system
  // still gets it.
  if (control.WndProc(message)) return message.result;
  return CallSystem(control, window, msg, wparam, lparam);
}

TControl* TControl::FromHandle(WindowHandle window) { return ControlOf(window); }

TControl::TControl(TWinControl* parent, const wchar_t* window_class,
                   uint32_t style, uint32_t ex_style)
    : parent_(parent) {
  RegisterWindowClasses();
  static int next_id = 100;
  HWND parent_window = parent_ != nullptr ? parent_->Handle() : nullptr;
  // A child starts out visible but with no size, and appears once SetBounds gives it one.
  if (parent_window != nullptr) style |= WS_CHILD | WS_VISIBLE;
  HWND window = CreateWindowExW(
      ex_style, window_class, L"", style, 0, 0, 0, 0, parent_window,
      parent_window != nullptr ? reinterpret_cast<HMENU>(
                                     static_cast<INT_PTR>(next_id++))
                               : nullptr,
      GetModuleHandleW(nullptr), this);
  handle_ = window;
  // The layer's own classes were attached during WM_NCCREATE, so an empty link marks a standard
  // control. The object is stored before the procedure is swapped; the other way round, a message
  // in between would find no control and bypass the class's procedure.
  if (window != nullptr && ControlOf(window) == nullptr) {
    // A standard control: its class's procedure goes on behind the layer's.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    original_procedure_ = reinterpret_cast<void*>(SetWindowLongPtrW(
        window, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(&ControlWindowProcedure)));
  }
  if (window != nullptr && Application != nullptr) {
    SendMessageW(window, WM_SETFONT,
                 reinterpret_cast<WPARAM>(Application->FontHandle()), FALSE);
  }
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

TControl::~TControl() {
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this),
                   siblings.end());
  }
  if (handle_ != nullptr) {
    // No message of the window's going away may reach the parts of this
    // object already gone.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    // A standard class frees its own data on the destruction messages, so it needs its procedure
    // back before DestroyWindow. With the link cut, the layer's procedure would send them to the
    // system default instead.
    if (original_procedure_ != nullptr) {
      SetWindowLongPtrW(handle_, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(original_procedure_));
    }
    DestroyWindow(handle_);
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_ != nullptr) {
    // The window gets no negative size, while the stored width and height keep what was asked for.
    MoveWindow(handle_, left, top, std::max(0, width),
               std::max(0, WindowHeight(height)), TRUE);
  }
  if (resized) Resized();
  // Realign places children through this method, so during a layout the parent must not be asked
  // for another.
  if (align_ != TAlign::alNone && parent_ != nullptr && !parent_->aligning_) {
    parent_->Realign();
  }
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  // For a control without a parent only the flag changes here.
  if (handle_ != nullptr && parent_ != nullptr) {
    ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  }
  // Docking skips hidden controls, so the siblings take over or give back the space.
  if (parent_ != nullptr && align_ != TAlign::alNone) parent_->Realign();
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_ != nullptr) parent_->Realign();
}

bool TControl::VisibleInForm() const {
  // The topmost control's own flag is not looked at: controls on a form not yet shown still count
  // as visible.
  for (const TControl* c = this; c != nullptr && c->parent_ != nullptr;
       c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

TWinControl::TWinControl(TWinControl* parent, const wchar_t* window_class,
                         uint32_t style, uint32_t ex_style)
    : TControl(parent, window_class, style, ex_style) {}

TWinControl::~TWinControl() {
  // The child list is gone once this destructor ends; a child outliving its parent must not try to
  // remove itself from it.
  for (TControl* child : controls_) child->parent_ = nullptr;
}

void TWinControl::SetTabStop(bool stop) {
  tab_stop_ = stop;
  if (Handle() == nullptr) return;
  LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  style = stop ? (style | WS_TABSTOP) : (style & ~LONG_PTR{WS_TABSTOP});
  SetWindowLongPtrW(Handle(), GWL_STYLE, style);
}

bool TWinControl::Focused() const {
  return Handle() != nullptr && GetFocus() == Handle();
}

bool TWinControl::CanFocus() const {
  return Handle() != nullptr && tab_stop_ && IsWindowEnabled(Handle()) &&
         VisibleInForm();
}

void TWinControl::SetFocus() {
  if (Handle() != nullptr) ::SetFocus(Handle());
}

TRect TWinControl::ClientRect() const { return {0, 0, Width(), Height()}; }

void TWinControl::Realign() {
  if (aligning_) return;
  aligning_ = true;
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
  // Edges first, the rest last. In an area of 200 by 100 with a top control 20 high and a bottom
  // one 10 high, the client control gets top 20 and height 70. Controls sharing an edge stack
  // inwards in creation order; client controls do not shrink the area, so two of them would
  // overlap.
  dock(TAlign::alTop);
  dock(TAlign::alBottom);
  dock(TAlign::alClient);
  aligning_ = false;
}

void TWinControl::CollectTabOrder(std::vector<TWinControl*>& out) const {
  std::vector<TWinControl*> children;
  for (TControl* c : controls_) {
    auto* w = dynamic_cast<TWinControl*>(c);
    // A hidden control or a negative tab order leaves out the whole branch below it.
    if (w != nullptr && w->Visible() && w->TabOrder() >= 0) {
      children.push_back(w);
    }
  }
  // Stable, so that equal tab orders keep their creation order.
  std::stable_sort(children.begin(), children.end(),
                   [](const TWinControl* a, const TWinControl* b) {
                     return a->TabOrder() < b->TabOrder();
                   });
  for (TWinControl* child : children) {
    // A control that is no tab stop still contributes its children at its place: a group box of
    // order 1 puts its check boxes between the buttons of order 0 and 2.
    if (child->TabStop()) out.push_back(child);
    child->CollectTabOrder(out);
  }
}

}  // namespace dupereap::vcl
