/*
 * Turns each call the run makes into one RunEvent, appended to a single list that Events() hands
 * out. Fields a step has no use for keep their defaults, so the kind must be read first. Nothing
 * here clears the list: a recorder used for two runs holds both, one after the other.
 */
#include "engine/testing/recording_events.h"

namespace dupereap::testing {

using Kind = RunEvent::Kind;

void RecordingEvents::RunStarted(ErasureMode mode) {
  RunEvent e{Kind::kRunStarted};
  e.mode = mode;
  events_.push_back(e);
}
void RecordingEvents::ReferenceScanned(int64_t files) {
  events_.push_back({Kind::kReferenceScanned, "", "", files});
}
void RecordingEvents::SweepScanned(int64_t files) {
  events_.push_back({Kind::kSweepScanned, "", "", files});
}
void RecordingEvents::IdenticalPair(const std::string& reference_path,
                                    const std::string& sweep_path,
                                    int64_t size) {
  // The sweep path goes first, the reverse of the parameters, because RunEvent has `path` before
  // `reference`; swapped strings would still compile.
  events_.push_back({Kind::kIdenticalPair, sweep_path, reference_path, size});
}
void RecordingEvents::AttributeResetFailed(const std::string& sweep_path) {
  events_.push_back({Kind::kAttributeResetFailed, sweep_path});
}
void RecordingEvents::FileErased(const std::string& sweep_path, int64_t size) {
  // The empty reference holds its place so that the size lands in `number`.
  events_.push_back({Kind::kFileErased, sweep_path, "", size});
}
void RecordingEvents::EraseFailed(const std::string& sweep_path,
                                  EraseFailureCause cause) {
  RunEvent e{Kind::kEraseFailed, sweep_path};
  e.cause = cause;
  events_.push_back(e);
}
void RecordingEvents::PairNotCompared(const std::string& reference_path,
                                      const std::string& sweep_path,
                                      NotComparedCause cause) {
  RunEvent e{Kind::kPairNotCompared, sweep_path, reference_path};
  e.not_compared = cause;
  events_.push_back(e);
}
void RecordingEvents::FolderRemoved(
    const std::string& folder, const std::optional<std::string>& host_path) {
  RunEvent e{Kind::kFolderRemoved, folder};
  // Copied as given, so no host path (nullopt) stays distinct from an empty one.
  e.host_path = host_path;
  events_.push_back(e);
}
void RecordingEvents::StopRequested() {
  events_.push_back({Kind::kStopRequested});
}
void RecordingEvents::RunEnded() { events_.push_back({Kind::kRunEnded}); }

}  // namespace dupereap::testing
