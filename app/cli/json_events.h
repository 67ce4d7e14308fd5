// The run's steps as JSON Lines on standard output (--json), in place of
// the log: one object a line, each with its "event", in the order the log
// would have told them. The fields are told in the man page
// (packaging/dupereap-cli.1, "JSON OUTPUT").
//
// DOS paths are told in UTF-8 as the log tells them; host paths as the
// host holds them, through the services (FileServices::HostPathOf) while
// the file is still there: a DOS name differs from its host name in case,
// in its encoding and for twins of one JIS character, so the tool never
// rebuilds one from the other. A removed folder's host path comes with its
// step, asked by the run before the removal.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/cli/json_line.h"
#include "app/cli/pair_tally.h"
#include "app/cli/stream_log.h"
#include "dos/file_services.h"
#include "engine/run_events.h"
#include "engine/run_totals.h"

namespace dupereap::cli {

// The name each cause has in the output.
const char* JsonCauseName(EraseFailureCause cause);
const char* JsonCauseName(LeftOutCause cause);
// The cause of a folder not read, by its DOS code ("access-denied" for 5).
const char* JsonNotReadCauseName(int dos_code);
const char* JsonCauseName(NotComparedCause cause);

// What the last object, "summary", tells beyond the run's totals.
struct JsonSummary {
  ErasureMode mode = ErasureMode::kErase;
  int64_t reference_files = 0;
  int64_t sweep_files = 0;
  int64_t left_out = 0;      // entries left out, the leftovers' aside
  int64_t not_put_back = 0;  // leftovers of interrupted erasures left
  int64_t put_back = 0;      // those put back (or that would be)
  int64_t folders_not_read = 0;  // folders the scans could not read
  int64_t left_aside = 0;    // files the run left under a temporary name
  int exit_status = 0;
};

class JsonRunEvents : public RunEvents {
 public:
  // Writes through `out` (whose lines are hidden: these replace them), so
  // that a lost output stops the run as a lost log does. `files` tells the
  // host paths.
  JsonRunEvents(StreamLog& out, FileServices& files)
      : out_(out), files_(files) {}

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
  void FolderNotRead(const std::string& folder, int dos_code) override;
  void StopRequested() override;
  void RunEnded() override;

  // The tool's own steps: from the services' observers (any thread), and
  // the error that broke the run off.
  void LeftOut(const LeftOutEntry& entry);
  void PutBack(const PutBackEntry& entry);
  // A file the run left under a temporary name (its move back failed).
  void LeftAside(const LeftAsideFile& file);
  void Error(const std::string& utf8_message);
  // The last object, whatever became of the run. False when the output
  // refused it.
  bool Summary(const RunTotals& totals, const JsonSummary& summary);
  // Where the pairs not compared are kept as well, for the summary on
  // standard error.
  void SetNotComparedTally(NotComparedTally* tally) { tally_ = tally; }

 private:
  // `flush` for the steps the log writes at once (the plain lines).
  bool Emit(const JsonLine& line, bool flush);
  // Adds the DOS path (UTF-8) and the host path of a file as `prefix` +
  // "path" and `prefix` + "host_path" (null when none is known).
  void AddPaths(JsonLine& line, const std::string& prefix,
                const std::string& dos_path, const std::string* host_path);
  // The host path of `dos_path`: the one learnt at its pair, else asked now
  // (without the lock).
  std::optional<std::string> HostOf(const std::string& dos_path);

  // Observers may speak from any thread, from inside the services' calls:
  // the services are never called with it held.
  std::mutex mutex_;
  StreamLog& out_;
  FileServices& files_;
  ErasureMode mode_ = ErasureMode::kErase;
  // DOS path -> host path of the sweep file of the last pair.
  std::map<std::string, std::string> hosts_;
  NotComparedTally* tally_ = nullptr;
};

}  // namespace dupereap::cli
