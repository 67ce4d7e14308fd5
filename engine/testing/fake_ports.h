// Stand-ins for the window's controls, for running the sweep without one.
// Each records what the run did to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/run_ports.h"

namespace dupereap::testing {

// A log that holds its lines and refuses a line that would take it beyond
// `capacity` bytes (each line counted with its CR LF), as a full pane does.
class RecordingLog : public RunLog {
 public:
  explicit RecordingLog(size_t capacity = std::numeric_limits<size_t>::max())
      : capacity_(capacity) {}

  void PlainAppend(const std::string& line) override;
  void GuardedAppend(const std::string& line) noexcept override;

  // The lines the log holds now.
  const std::vector<std::string>& Lines() const { return lines_; }
  // Every line ever taken, across emptyings, in order.
  const std::vector<std::string>& History() const { return history_; }
  // How many times a guarded append emptied the log.
  int Emptyings() const { return emptyings_; }
  void SetCapacity(size_t capacity) { capacity_ = capacity; }
  size_t Bytes() const { return bytes_; }

 private:
  size_t capacity_;
  size_t bytes_ = 0;
  std::vector<std::string> lines_;
  std::vector<std::string> history_;
  int emptyings_ = 0;
};

// A gauge with the window gauge's contract.
class FakeGauge : public Gauge {
 public:
  void SetMaxValue(int64_t value) override { max_ = value; }
  void SetProgress(int64_t value) override;
  int64_t MaxValue() const override { return max_; }
  int64_t Progress() const { return progress_; }
  // Every progress value stored, in order.
  const std::vector<int64_t>& ProgressHistory() const { return history_; }

 private:
  int64_t max_ = 100;
  int64_t progress_ = 0;
  std::vector<int64_t> history_;
};

// A button whose click runs the run's handlers, as the window's does.
class FakeButton : public StartStopButton {
 public:
  void SetCaption(const std::string& sjis_caption) override {
    caption_ = sjis_caption;
  }
  void SetClickHandler(ClickHandler handler) override { handler_ = handler; }

  const std::string& Caption() const { return caption_; }
  ClickHandler Handler() const { return handler_; }

  // What a click does; set by the test to the run's two handlers.
  std::function<void()> on_start;
  std::function<void()> on_stop;
  // Runs the handler the button has now.
  void Click();

 private:
  std::string caption_;
  ClickHandler handler_ = ClickHandler::kStart;
};

// Check boxes the test sets, counting each read.
class FakeOptions : public RunOptions {
 public:
  FakeOptions();
  bool IsChecked(RunOption option) const override;
  void Set(RunOption option, bool checked) { checked_[option] = checked; }
  int Reads(RunOption option) const;

 private:
  std::map<RunOption, bool> checked_;
  mutable std::map<RunOption, int> reads_;
};

// Counts yields and runs the test's actions at chosen ones, as window events
// would run inside the message loop.
class ScriptedYielder : public Yielder {
 public:
  void Yield() override;
  int Count() const { return count_; }
  // Runs `action` inside the `n`th yield (counting from 1).
  void At(int n, std::function<void()> action) {
    actions_.emplace(n, std::move(action));
  }
  // Runs `action` inside every yield.
  void Always(std::function<void()> action) { always_ = std::move(action); }

 private:
  int count_ = 0;
  std::multimap<int, std::function<void()>> actions_;
  std::function<void()> always_;
};

}  // namespace dupereap::testing
