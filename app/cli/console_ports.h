// The run's window operations for a terminal: the log on standard output,
// the gauge as a progress line on standard error, Ctrl-C as the click on the
// stop button.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "app/cli/cli_arguments.h"
#include "engine/run_ports.h"
#include "dos/dos_error.h"

namespace dupereap::cli {

// Every line as one UTF-8 line on `out`. Guarded lines (one or more per
// pair found) are left in the stream's buffer, which Deliver empties before
// each change on disk; plain lines (the few that frame a run) are written out
// at once.
//
// A write or flush that fails leaves the log failed for good: a reader that
// has gone or an output that refuses bytes does not come back, and a line
// written after a lost one would tell a story with a hole in it. From then on
// the plain append raises, the guarded one drops its line and Deliver says
// false, so the run erases nothing more.
class StreamLog : public RunLog {
 public:
  // What the plain append raises once the log has failed; its message is the
  // one a full log pane gives.
  class Refusal : public Error {
   public:
    Refusal();
  };

  explicit StreamLog(std::FILE* out) : out_(out) {}
  void PlainAppend(const std::string& line) override;
  void GuardedAppend(const std::string& line) override;
  bool Deliver() override;
  // Runs before each line is written (to clear a progress line on the same
  // terminal).
  void SetBeforeWrite(std::function<void()> f) { before_write_ = std::move(f); }

  bool Failed() const { return failed_; }
  // The errno of the first failed write or flush.
  int FailureErrno() const { return failure_errno_; }

 private:
  // False, with the log failed, when the line or the flush is refused.
  bool Write(const std::string& line, bool flush);
  void Fail(int error_number);

  std::FILE* out_;
  std::function<void()> before_write_;
  bool failed_ = false;
  int failure_errno_ = 0;
};

// The gauge, drawn as "NN% (j/n)" on `err` when `draw` is set (a terminal);
// kept silently otherwise.
class ProgressLineGauge : public Gauge {
 public:
  ProgressLineGauge(std::FILE* err, bool draw) : err_(err), draw_(draw) {}
  ~ProgressLineGauge() override;
  void SetMaxValue(int64_t value) override;
  void SetProgress(int64_t value) override;
  int64_t MaxValue() const override { return max_; }
  // Clears the progress line, so that what follows starts a clean line.
  void Clear();

 private:
  void Draw();

  std::FILE* err_;
  bool draw_;
  bool drawn_ = false;
  int64_t max_ = 100;
  int64_t progress_ = 0;
  int last_percent_ = -1;
};

class CliButton : public StartStopButton {
 public:
  void SetCaption(const std::string&) override {}
  void SetClickHandler(ClickHandler handler) override { handler_ = handler; }
  ClickHandler Handler() const { return handler_; }

 private:
  ClickHandler handler_ = ClickHandler::kStart;
};

// The check boxes as the command line set them.
class FixedOptions : public RunOptions {
 public:
  explicit FixedOptions(const CliArguments& args) : args_(args) {}
  bool IsChecked(RunOption option) const override;

 private:
  CliArguments args_;
};

// Installs the Ctrl-C handler; the first Ctrl-C is kept for the next yield,
// a second one ends the program at once.
void InstallInterruptHandler();
// True once, for each Ctrl-C kept since the last call.
bool TakeInterrupt();

// At each yield, a kept Ctrl-C clicks the button. So does, once, the failure
// of `log` when one is given: a run whose log cannot be read any more is
// stopped as the user would stop it, also in a long stretch of comparisons
// that reaches no erasure (and so no Deliver) for a while.
class InterruptYielder : public Yielder {
 public:
  explicit InterruptYielder(std::function<void()> click,
                            const StreamLog* log = nullptr)
      : click_(std::move(click)), log_(log) {}
  void Yield() override;

 private:
  std::function<void()> click_;
  const StreamLog* log_;
  bool log_failure_taken_ = false;
};

}  // namespace dupereap::cli
