/*
 * Keeps a progress value against a range and paints it as a bar with a percentage. Both setters
 * take the percentage before storing the new value and hand it to Changed, which invalidates the
 * window only if the figure moved. The WM_PAINT that follows reaches Paint through WndProc, and
 * Paint works everything out afresh from the stored values.
 */
#include "ui/vcl/gauge.h"

#include <windows.h>
#undef Yield

#include <algorithm>

#include "ui/vcl/application.h"
#include "ui/vcl/window_classes.h"

namespace dupereap::vcl {

TGauge::TGauge(TWinControl* parent) : TControl(parent, kGaugeClass, 0) {}

void TGauge::SetMaxValue(int64_t value) {
  if (value == max_) return;
  const int64_t before = PercentDone();
  max_ = value;
  Changed(before);
}

void TGauge::SetProgress(int64_t value) {
  if (value == progress_ || value < min_ || value > max_) return;
  const int64_t before = PercentDone();
  progress_ = value;
  Changed(before);
}

void TGauge::Changed(int64_t percent_before) {
  if (PercentDone() == percent_before) return;
  ++redraw_requests_;
  // FALSE skips erasing, since Paint fills the whole interior itself; WndProc answers
  // WM_ERASEBKGND as done for the same reason.
  InvalidateRect(Handle(), nullptr, FALSE);
}

int64_t TGauge::PercentDone() const {
  if (max_ == min_) return 0;
  // Multiplying first keeps the fraction until the final division cuts it off: 2 of 3 gives 200 /
  // 3 = 66.
  return (progress_ - min_) * 100 / (max_ - min_);
}

std::string TGauge::PercentText() const {
  return std::to_string(PercentDone()) + "%";
}

bool TGauge::WndProc(TMessage& message) {
  switch (message.msg) {
    case WM_ERASEBKGND:
      message.result = 1;
      return true;
    case WM_PAINT:
      Paint();
      message.result = 0;
      return true;
    default:
      return false;
  }
}

// The text in black on the background and in white on the bar: drawn twice,
// each time clipped to its part.
void TGauge::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Handle(), &paint);
  RECT whole{0, 0, Width(), Height()};
  DrawEdge(dc, &whole, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // Lowering the maximum can leave the progress above it: 80 of 50 is written as 160%, while the
  // bar stops at full width.
  const int64_t percent = std::clamp<int64_t>(PercentDone(), 0, 100);
  RECT bar = whole;
  bar.right = whole.left + static_cast<LONG>((whole.right - whole.left) * percent / 100);
  RECT rest = whole;
  rest.left = bar.right;
  const std::wstring text = std::to_wstring(PercentDone()) + L"%";
  HGDIOBJ old_font = SelectObject(dc, static_cast<HFONT>(Application->FontHandle()));
  SetBkMode(dc, TRANSPARENT);
  struct Part {
    RECT area;
    COLORREF fill;
    COLORREF ink;
  };
  for (const Part& part : {Part{rest, GetSysColor(COLOR_BTNFACE), RGB(0, 0, 0)},
                           Part{bar, RGB(0, 0, 255), RGB(255, 255, 255)}}) {
    if (part.area.right <= part.area.left) continue;
    HBRUSH brush = CreateSolidBrush(part.fill);
    FillRect(dc, &part.area, brush);
    DeleteObject(brush);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, part.area.left, part.area.top, part.area.right,
                      part.area.bottom);
    SetTextColor(dc, part.ink);
    // Both passes centre the text in the same full area, so a glyph cut by the bar's end lines up.
    RECT text_area = whole;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &text_area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Drops the clip; the two parts do not overlap, so the next intersection would otherwise be
    // empty.
    RestoreDC(dc, saved);
  }
  SelectObject(dc, old_font);
  EndPaint(Handle(), &paint);
}

}  // namespace dupereap::vcl
