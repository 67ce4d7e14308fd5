// A RunEvents that keeps every step the run tells, in order, for tests that
// hold the steps against the log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_events.h"

namespace dupereap::testing {

struct RunEvent {
  enum class Kind {
    kRunStarted,
    kReferenceScanned,
    kSweepScanned,
    kIdenticalPair,
    kAttributeResetFailed,
    kFileErased,
    kEraseFailed,
    kFolderRemoved,
    kStopRequested,
    kRunEnded,
    kPairNotCompared,
  };
  Kind kind = Kind::kRunStarted;
  std::string path{};                      // the sweep path, or the folder
  std::string reference{};                 // kIdenticalPair
  int64_t number = 0;                      // files listed, or a size
  ErasureMode mode = ErasureMode::kErase;  // kRunStarted
  EraseFailureCause cause = EraseFailureCause::kRefused;  // kEraseFailed
  // kPairNotCompared (with `reference` and the sweep `path`)
  NotComparedCause not_compared = NotComparedCause::kStampsUnsettled;
  std::optional<std::string> host_path{};  // kFolderRemoved
};

class RecordingEvents : public RunEvents {
 public:
  void RunStarted(ErasureMode mode) override;
  void ReferenceScanned(int64_t files) override;
  void SweepScanned(int64_t files) override;
  void IdenticalPair(const std::string& reference_path,
                     const std::string& sweep_path, int64_t size) override;
  void PairNotCompared(const std::string& reference_path,
                       const std::string& sweep_path,
                       NotComparedCause cause) override;
  void AttributeResetFailed(const std::string& sweep_path) override;
  void FileErased(const std::string& sweep_path, int64_t size) override;
  void EraseFailed(const std::string& sweep_path,
                   EraseFailureCause cause) override;
  void FolderRemoved(const std::string& folder,
                     const std::optional<std::string>& host_path) override;
  void StopRequested() override;
  void RunEnded() override;

  const std::vector<RunEvent>& Events() const { return events_; }

 private:
  std::vector<RunEvent> events_;
};

}  // namespace dupereap::testing
