/*
 * Wraps the system's BUTTON and EDIT classes and draws a panel of its own. Captions and the edit's
 * text are kept as Shift-JIS members and converted for the windows that show them, while the check
 * mark lives only in its window. User actions arrive as codes in Notified and go on through the
 * application's Dispatch; SetText calls OnChange directly.
 */
#include "ui/vcl/std_controls.h"

#include <windows.h>
#undef Yield

#include "ui/vcl/application.h"
#include "ui/vcl/win32_text.h"
#include "ui/vcl/window_classes.h"

namespace dupereap::vcl {

namespace {
std::wstring WindowText(HWND window) {
  const int n = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}
}  // namespace

TButton::TButton(TWinControl* parent)
    : TWinControl(parent, L"BUTTON", BS_PUSHBUTTON) {
  SetTabStop(true);
}

void TButton::SetCaption(const std::string& sjis_caption) {
  caption_ = sjis_caption;
  SetWindowTextW(Handle(), WideOfSjis(sjis_caption).c_str());
}

void TButton::Click() {
  // The handler is taken at the click: a handler that switches OnClick
  // does not run the new one.
  const TNotifyEvent handler = OnClick;
  Application->Dispatch(handler, this);
}

void TButton::Notified(unsigned code) {
  if (code == BN_CLICKED) Click();
}

TCheckBox::TCheckBox(TWinControl* parent)
    : TWinControl(parent, L"BUTTON", BS_AUTOCHECKBOX) {
  SetTabStop(true);
}

void TCheckBox::SetCaption(const std::string& sjis_caption) {
  caption_ = sjis_caption;
  SetWindowTextW(Handle(), WideOfSjis(sjis_caption).c_str());
}

bool TCheckBox::Checked() const {
  return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

TGroupBox::TGroupBox(TWinControl* parent)
    : TWinControl(parent, L"BUTTON", BS_GROUPBOX) {}

void TGroupBox::SetCaption(const std::string& sjis_caption) {
  caption_ = sjis_caption;
  SetWindowTextW(Handle(), WideOfSjis(sjis_caption).c_str());
}

bool TGroupBox::WndProc(TMessage& message) {
  // Only erasing is taken over: wparam carries the device context, and result 1 tells Windows the
  // background is done.
  if (message.msg != WM_ERASEBKGND) return false;
  RECT r{0, 0, Width(), Height()};
  FillRect(reinterpret_cast<HDC>(message.wparam), &r,
           GetSysColorBrush(COLOR_BTNFACE));
  message.result = 1;
  return true;
}

// WS_CLIPCHILDREN keeps the panel's fill from painting over its children.
TPanel::TPanel(TWinControl* parent)
    : TWinControl(parent, kPanelClass, WS_CLIPCHILDREN) {}

// A 100 by 40 panel yields {1, 1, 99, 39}, which leaves the edge drawn in WndProc uncovered.
TRect TPanel::ClientRect() const { return {1, 1, Width() - 1, Height() - 1}; }

bool TPanel::WndProc(TMessage& message) {
  if (message.msg != WM_PAINT) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Handle(), &paint);
  RECT r{0, 0, Width(), Height()};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  EndPaint(Handle(), &paint);
  message.result = 0;
  return true;
}

TEdit::TEdit(TWinControl* parent)
    : TWinControl(parent, L"EDIT", ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE) {
  SetTabStop(true);
}

// Only the returned copy is cut; text_ stays whole, and SetText compares against all of it.
std::string TEdit::Text() const { return text_.substr(0, kMaxTextBytes); }

void TEdit::SetText(const std::string& sjis_text) {
  if (sjis_text == text_) return;
  text_ = sjis_text;
  // SetWindowTextW makes a single-line edit send EN_CHANGE before it returns. The flag has
  // Notified ignore that, so OnChange runs once and text_ keeps the given bytes instead of a round
  // trip through UTF-16.
  setting_text_ = true;
  SetWindowTextW(Handle(), WideOfSjis(sjis_text).c_str());
  setting_text_ = false;
  OnChange(this);
}

void TEdit::FocusGained() { SendMessageW(Handle(), EM_SETSEL, 0, -1); }

void TEdit::Notified(unsigned code) {
  if (code != EN_CHANGE || setting_text_) return;
  // Typed characters outside code page 932 become '?' in text_, though the window goes on showing
  // them.
  text_ = SjisOfWide(WindowText(Handle()));
  Application->Dispatch(OnChange, this);
}

}  // namespace dupereap::vcl
