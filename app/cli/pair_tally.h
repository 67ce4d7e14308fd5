// The pairs of one size the run did not compare because their stamps did
// not settle (RunEvents::PairNotCompared), with their files' host paths, for
// the summary's list (app/cli/run_summary.h). The counts are the run's own
// (RunTotals).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "engine/run_events.h"

namespace dupereap::cli {

struct NotComparedPair {
  // DOS paths (Shift-JIS) as the run told them, and the host paths asked
  // as it told them (nothing when the services knew none).
  std::string reference_path;
  std::string sweep_path;
  std::optional<std::string> reference_host_path;
  std::optional<std::string> sweep_host_path;
  NotComparedCause cause = NotComparedCause::kStampsUnsettled;
};

// The run's events where no other reader takes them (no --json): only the
// pairs not compared are kept. Called on the run's thread.
class NotComparedTally : public RunEvents {
 public:
  explicit NotComparedTally(FileServices& files) : files_(files) {}

  // Asks the host paths now, while both files are surely there.
  void PairNotCompared(const std::string& reference_path,
                       const std::string& sweep_path,
                       NotComparedCause cause) override;
  // A pair whose host paths the caller asked already.
  void Add(NotComparedPair pair) { pairs_.push_back(std::move(pair)); }
  // In the run's order.
  const std::vector<NotComparedPair>& Pairs() const { return pairs_; }

 private:
  FileServices& files_;
  std::vector<NotComparedPair> pairs_;
};

}  // namespace dupereap::cli
