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

namespace dupereap::cli {

// Every line as one UTF-8 line on `out`. A line that cannot be written is a
// full log: the plain append raises, the guarded one drops it.
class StreamLog : public RunLog {
 public:
  explicit StreamLog(std::FILE* out) : out_(out) {}
  void PlainAppend(const std::string& line) override;
  void GuardedAppend(const std::string& line) override;
  // Runs before each line is written (to clear a progress line on the same
  // terminal).
  void SetBeforeWrite(std::function<void()> f) { before_write_ = std::move(f); }

 private:
  std::FILE* out_;
  std::function<void()> before_write_;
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

// At each yield, a kept Ctrl-C clicks the button.
class InterruptYielder : public Yielder {
 public:
  explicit InterruptYielder(std::function<void()> click)
      : click_(std::move(click)) {}
  void Yield() override;

 private:
  std::function<void()> click_;
};

}  // namespace dupereap::cli
