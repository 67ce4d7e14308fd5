/*
 * Registers the form, panel and gauge classes with one shared window procedure, icon, cursor and
 * background, so that windows can be created by those class names.
 */
#include "ui/vcl/window_classes.h"

#include <windows.h>

#include <initializer_list>

namespace dupereap::vcl {

LRESULT CALLBACK ControlWindowProcedure(HWND window, UINT msg, WPARAM wparam,
                                        LPARAM lparam);

void RegisterWindowClasses() {
  // The initialiser of a local static runs on the first call only, so later calls register nothing
  // again.
  static const bool registered = [] {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The program's icon, from its resources when it has one.
    HICON icon = LoadIconW(instance, L"MAINICON");
    if (icon == nullptr) icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    struct Class {
      const wchar_t* name;
      UINT style;
    };
    // The two redraw styles repaint the whole window when its size changes; the gauge needs this,
    // as its bar and centred text depend on the size.
    for (const Class& c : {Class{kFormClass, CS_HREDRAW | CS_VREDRAW},
                           Class{kPanelClass, CS_HREDRAW | CS_VREDRAW},
                           Class{kGaugeClass, CS_HREDRAW | CS_VREDRAW}}) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = c.style;
      wc.lpfnWndProc = &ControlWindowProcedure;
      wc.hInstance = instance;
      wc.hIcon = icon;
      wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.lpszClassName = c.name;
      RegisterClassExW(&wc);
    }
    return true;
  }();
  (void)registered;
}

}  // namespace dupereap::vcl
