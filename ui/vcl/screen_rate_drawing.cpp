#include "ui/vcl/screen_rate_drawing.h"

#include <algorithm>
#include <vector>

namespace dupereap::vcl {

namespace {

// The drawings asked for and not yet run; only the GUI thread draws.
std::vector<ScreenRateDrawing*>& RequestedDrawings() {
  static std::vector<ScreenRateDrawing*> requested;
  return requested;
}

}  // namespace

ScreenRateDrawing::ScreenRateDrawing(std::function<void()> draw)
    : draw_(std::move(draw)) {
  frame_.setSingleShot(true);
  frame_.setInterval(kFrameMs);
  frame_.callOnTimeout([this] { DrawNow(); });
}

ScreenRateDrawing::~ScreenRateDrawing() { Forget(); }

void ScreenRateDrawing::Request() {
  if (requested_) return;
  requested_ = true;
  RequestedDrawings().push_back(this);
  frame_.start();
}

void ScreenRateDrawing::DrawNow() {
  if (!requested_) return;
  Forget();
  draw_();
}

void ScreenRateDrawing::Cancel() { Forget(); }

void ScreenRateDrawing::Forget() {
  if (!requested_) return;
  requested_ = false;
  frame_.stop();
  auto& requested = RequestedDrawings();
  requested.erase(std::remove(requested.begin(), requested.end(), this),
                  requested.end());
}

void ScreenRateDrawing::DrawAllRequested() {
  // A drawing leaves the list as it runs.
  auto& requested = RequestedDrawings();
  while (!requested.empty()) requested.back()->DrawNow();
}

}  // namespace dupereap::vcl
