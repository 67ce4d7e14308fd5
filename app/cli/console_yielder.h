// The run's yield for a terminal: where the run hears of what happened
// outside it while it worked. A stop request from the system asks the run
// to stop, as the window's stop button does (SweepRun::RequestStop); a log
// found lost breaks the run off; and while the scans list, the progress line
// tells how far they have come.
#pragma once

#include <functional>

#include "app/cli/progress_line_gauge.h"
#include "app/cli/stream_log.h"
#include "engine/file_inventory.h"
#include "engine/run_ports.h"
#include "engine/sweep_run.h"

namespace dupereap::cli {

class ConsoleYielder : public Yielder {
 public:
  // With `log`, a yield that finds it failed breaks the run off: a run whose
  // log cannot be read any more must not go on, also in a long stretch of
  // comparisons that reaches no erasure (and so no Deliver) for a while.
  explicit ConsoleYielder(const StreamLog* log = nullptr) : log_(log) {}

  // From now on each yield takes the stop requests kept
  // (host_stop_requests.h) for `run`, the run this yielder serves.
  void Stops(SweepRun& run) { run_ = &run; }

  // At each yield, while the run is not stopping: a lost log raises the
  // log's refusal, which ends the run as its next plain line would (the
  // stop's own line could not be told); a kept stop request calls the
  // run's RequestStop. A stopping run is left to end as it does: it tells
  // nothing more before its last line, which a lost log refuses.
  void Yield() override;

  // From now on each yield, while `scans_done` says false, shows on `gauge`
  // the files the two inventories hold so far (their rows less the empty
  // last one). The scans yield once per folder.
  void ShowListing(ProgressLineGauge& gauge, const FileInventory& reference,
                   const FileInventory& sweep,
                   std::function<bool()> scans_done);

 private:
  const StreamLog* log_;
  SweepRun* run_ = nullptr;
  ProgressLineGauge* listing_gauge_ = nullptr;
  const FileInventory* reference_ = nullptr;
  const FileInventory* sweep_ = nullptr;
  std::function<bool()> scans_done_;
};

}  // namespace dupereap::cli
