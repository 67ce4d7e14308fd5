// The run's gauge for a terminal: a progress line on standard error,
// redrawn in place, so that standard output keeps the log alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/run_ports.h"

namespace dupereap::cli {

// The gauge, drawn as "NN% (j/n)" on `err` when `draw` is set (a terminal);
// kept silently otherwise. While the scans run, the same line tells how many
// files each side has listed so far.
class ProgressLineGauge : public Gauge {
 public:
  ProgressLineGauge(std::FILE* err, bool draw) : err_(err), draw_(draw) {}
  ~ProgressLineGauge() override;
  void SetMaxValue(int64_t value) override;
  void SetProgress(int64_t value) override;
  int64_t MaxValue() const override { return max_; }
  // Draws "listing: N reference files, M sweep files", at most once every
  // kListingInterval: a scan yields once per folder, far more often than a
  // reader can read.
  void ShowListing(int64_t reference_files, int64_t sweep_files);
  // Clears the progress line, so that what follows starts a clean line.
  void Clear();

  static constexpr std::chrono::milliseconds kListingInterval{250};

 private:
  void Draw();

  std::FILE* err_;
  bool draw_;
  bool drawn_ = false;
  // The line shows the listing, longer than the percentage drawn over it.
  bool listing_shown_ = false;
  std::chrono::steady_clock::time_point listing_drawn_at_{};
  std::string listing_text_;
  int64_t max_ = 100;
  int64_t progress_ = 0;
  int last_percent_ = -1;
};

}  // namespace dupereap::cli
