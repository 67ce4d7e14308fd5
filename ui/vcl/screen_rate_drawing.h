// A control's drawing held back to screen rate. A run changes the log and
// the gauge thousands of times a second; the screen shows some sixty frames
// a second, so drawing each change is work nobody sees. The control keeps
// its state exact at once and asks for a drawing; the drawing runs once a
// frame has passed (when the message processing next runs), or at once when
// something is about to show or read what the control draws.
#pragma once

#include <QTimer>
#include <functional>

namespace dupereap::vcl {

class ScreenRateDrawing {
 public:
  // About one frame of a 60 Hz screen.
  static constexpr int kFrameMs = 16;

  explicit ScreenRateDrawing(std::function<void()> draw);
  ~ScreenRateDrawing();
  ScreenRateDrawing(const ScreenRateDrawing&) = delete;
  ScreenRateDrawing& operator=(const ScreenRateDrawing&) = delete;

  // Notes that there is something to draw; the drawing runs at the end of
  // the current frame. Cheap when a drawing is already asked for.
  void Request();
  // Runs the asked-for drawing now; nothing when none is asked for.
  void DrawNow();
  // Forgets the asked-for drawing (what it would draw is gone).
  void Cancel();

  // Runs every asked-for drawing: the application calls it before it
  // returns to its message loop, so that the loop never shows a control
  // behind its state.
  static void DrawAllRequested();

 private:
  void Forget();

  std::function<void()> draw_;
  QTimer frame_;
  bool requested_ = false;
};

}  // namespace dupereap::vcl
