// The operations the sweep run needs of the window, as small interfaces, so
// that the run is built and tested without one. The window supplies them with
// its controls; the command-line tool and the tests with their own.
#pragma once

#include <cstdint>
#include <string>

namespace dupereap {

// The run log. Lines are Shift-JIS text without a line break.
class RunLog {
 public:
  virtual ~RunLog() = default;
  // Adds the line at the end; raises Error("行を挿入できません") when the log
  // cannot take it.
  virtual void PlainAppend(const std::string& line) = 0;
  // Adds the line; when the log cannot take it, empties the whole log
  // instead. Never raises.
  virtual void GuardedAppend(const std::string& line) = 0;
  // Called before each erasure and attribute reset: makes every line
  // appended so far reach the log's reader. False when it cannot (the
  // reader is gone, the output refuses it): the run then changes nothing
  // more on disk and stops as a press of the stop button would. A log that
  // shows its lines at once (the window's pane) keeps the default.
  virtual bool Deliver() { return true; }
};

// The progress gauge (minimum 0).
class Gauge {
 public:
  virtual ~Gauge() = default;
  // Any value different from the current maximum is stored.
  virtual void SetMaxValue(int64_t value) = 0;
  // Ignored when equal to the current progress, below 0 or above the
  // maximum; stored otherwise.
  virtual void SetProgress(int64_t value) = 0;
  virtual int64_t MaxValue() const = 0;
};

// Which handler a click on the start/stop button runs.
enum class ClickHandler {
  kStart,  // the start handler: starts a run
  kStop,   // the stop handler: asks the run to stop
};

// The start/stop button.
class StartStopButton {
 public:
  virtual ~StartStopButton() = default;
  virtual void SetCaption(const std::string& sjis_caption) = 0;
  virtual void SetClickHandler(ClickHandler handler) = 0;
};

// The run's options, each read at the moment the run uses it (the window
// reads its check boxes then, so a change during a run takes effect).
enum class RunOption {
  kReferenceSubfolders,  // list the reference folder's subfolders too
  kSweepSubfolders,      // list the sweep folder's subfolders too
  kForce,                // erase read-only and hidden duplicates too
  kRemoveEmptyFolders,   // remove the folders an erasure leaves empty
};

class RunOptions {
 public:
  virtual ~RunOptions() = default;
  virtual bool IsChecked(RunOption option) const = 0;
};

// Lets the window process every waiting message, then returns. Clicks on the
// button, the stop request included, run inside it.
class Yielder {
 public:
  virtual ~Yielder() = default;
  virtual void Yield() = 0;
};

}  // namespace dupereap
