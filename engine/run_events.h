// What the run does, step by step, as data: for a reader that wants the
// run's steps rather than the log's Japanese lines (the tool's JSON Lines
// output, the summary's causes). Each step is told right after the log
// line that tells the same, on the run's own thread, in the log's order;
// the default of every call does nothing.
//
// Paths are DOS paths (Shift-JIS) exactly as the log writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dupereap {

// What the run does with a duplicate: erase it, move it to the trash, or
// only tell that it would (a dry run, which changes nothing).
enum class ErasureMode {
  kErase,
  kTrash,
  kPreview,
};

// Why a duplicate proved identical was not erased (its
// 「…を削除できませんでした」 line).
enum class EraseFailureCause {
  kNeedsForce,  // read-only, hidden or system, and not forced
  kRefused,     // the system or the checked erasure refused it
  kChanged,     // the file (or the one it matched) changed or went meanwhile
};

// Why a pair of files of one size was not compared: their stamps did not
// settle (engine/files_identical.h), so no read of them could be proved.
enum class NotComparedCause {
  kStampsInFuture,   // a stamp lies further ahead than the longest wait
  kStampsUnsettled,  // the stamps did not settle within the wait, or
                     // changed during it
};

class RunEvents {
 public:
  virtual ~RunEvents() = default;

  virtual void RunStarted(ErasureMode /*mode*/) {}
  // After each side's scan: the number of files listed.
  virtual void ReferenceScanned(int64_t /*files*/) {}
  virtual void SweepScanned(int64_t /*files*/) {}
  // A pair proved identical, `size` bytes each; the sweep file is about
  // to be erased (or moved, or previewed).
  virtual void IdenticalPair(const std::string& /*reference_path*/,
                             const std::string& /*sweep_path*/,
                             int64_t /*size*/) {}
  // A pair of one size was not compared: whether the files are the same
  // is not known, and the sweep file stays (for this pair). No log line
  // tells it; told where a comparison that found them different would
  // have been.
  virtual void PairNotCompared(const std::string& /*reference_path*/,
                               const std::string& /*sweep_path*/,
                               NotComparedCause /*cause*/) {}
  // The forced attribute reset of the sweep file was refused.
  virtual void AttributeResetFailed(const std::string& /*sweep_path*/) {}
  // The sweep file was erased (moved to the trash, or would be, by the
  // run's mode).
  virtual void FileErased(const std::string& /*sweep_path*/,
                          int64_t /*size*/) {}
  virtual void EraseFailed(const std::string& /*sweep_path*/,
                           EraseFailureCause /*cause*/) {}
  // A folder the erasures left empty was removed (or would be). `host_path`
  // is where it lay on the host, asked of the services before the removal
  // (FileServices::HostPathOf), nothing where they told none.
  virtual void FolderRemoved(
      const std::string& /*folder*/,
      const std::optional<std::string>& /*host_path*/) {}
  // A scan could not read the folder `folder` (or read it to its end):
  // the search refused it with DOS code `dos_code` (5 access denied, 4 too
  // many open files, 3 gone...). Its files (those not yet listed) and its
  // subfolders are not in the inventory; the scan goes on. No log line
  // tells it: it is told once per folder and run, right after it is met.
  virtual void FolderNotRead(const std::string& /*folder*/, int /*dos_code*/) {}
  virtual void StopRequested() {}
  // The run reached its end (「終了しました」), completed or stopped.
  virtual void RunEnded() {}
};

}  // namespace dupereap
