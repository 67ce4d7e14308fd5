/*
 * Gives the fakes the behaviour a test relies on: a log bounded by bytes, a gauge that drops
 * useless values, a button that chooses its handler at click time, counted option reads and
 * scripted yields. The test sets them up, the run drives them through the port interfaces, and the
 * test then reads the records.
 */
#include "engine/testing/fake_ports.h"

#include "text/cp932.h"
#include "dos/dos_error.h"

namespace dupereap::testing {

void RecordingLog::PlainAppend(const std::string& line) {
  const size_t needed = line.size() + 2;
  // The first check keeps capacity_ - needed from wrapping below zero. With capacity 10 and 6
  // bytes held, a 3-byte line needs 5 and is refused, since 6 > 5, before anything changes.
  if (needed > capacity_ || bytes_ > capacity_ - needed) {
    throw Error(Sjis("行を挿入できません"));
  }
  bytes_ += needed;
  lines_.push_back(line);
  history_.push_back(line);
}

void RecordingLog::GuardedAppend(const std::string& line) noexcept {
  try {
    PlainAppend(line);
  } catch (...) {
    lines_.clear();
    bytes_ = 0;
    ++emptyings_;
  }
}

void FakeGauge::SetProgress(int64_t value) {
  // progress_ starts at 0, so a first value of 0 leaves no history entry.
  if (value == progress_ || value < 0 || value > max_) return;
  progress_ = value;
  history_.push_back(value);
}

void FakeButton::Click() {
  const auto& handler = handler_ == ClickHandler::kStart ? on_start : on_stop;
  if (handler) handler();
}

FakeOptions::FakeOptions() {
  // The window's designed state: subfolders on both sides, no forcing, no
  // pruning.
  checked_[RunOption::kReferenceSubfolders] = true;
  checked_[RunOption::kSweepSubfolders] = true;
  checked_[RunOption::kForce] = false;
  checked_[RunOption::kRemoveEmptyFolders] = false;
}

bool FakeOptions::IsChecked(RunOption option) const {
  ++reads_[option];
  auto it = checked_.find(option);
  return it != checked_.end() && it->second;
}

int FakeOptions::Reads(RunOption option) const {
  auto it = reads_.find(option);
  return it == reads_.end() ? 0 : it->second;
}

void ScriptedYielder::Yield() {
  ++count_;
  if (always_) always_();
  auto [begin, end] = actions_.equal_range(count_);
  for (auto it = begin; it != end; ++it) it->second();
}

}  // namespace dupereap::testing
