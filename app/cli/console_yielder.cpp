#include "app/cli/console_yielder.h"

#include <utility>

#include "app/cli/host_stop_requests.h"

namespace dupereap::cli {

void ConsoleYielder::ShowListing(ProgressLineGauge& gauge,
                                 const FileInventory& reference,
                                 const FileInventory& sweep,
                                 std::function<bool()> scans_done) {
  listing_gauge_ = &gauge;
  reference_ = &reference;
  sweep_ = &sweep;
  scans_done_ = std::move(scans_done);
}

void ConsoleYielder::Yield() {
  if (listing_gauge_ != nullptr && scans_done_ && !scans_done_()) {
    listing_gauge_->ShowListing(reference_->FileCount(),
                                sweep_->FileCount());
  }
  // Taken at every yield, as a request kept while the run is stopping
  // has nothing more to ask.
  const bool stop_requested = TakeInterrupt();
  if (run_ == nullptr || run_->StopFlag() == 1) return;
  if (log_ != nullptr && log_->Failed()) throw StreamLog::Refusal();
  if (stop_requested) run_->RequestStop();
}

}  // namespace dupereap::cli
