/*
 * Turns what happens in a run into JSON lines: an event method builds one JsonLine, and Emit
 * closes it and writes it to `out_`. `mutex_` guards the output order together with `mode_` and
 * `hosts_`. RunStarted sets the mode that later names the erasure events, and IdenticalPair
 * remembers the sweep file's host path so that the events after it can still tell it once the file
 * is gone. Host lookups in `files_` are made before the lock is taken.
 */
#include "app/cli/json_events.h"

#include "dos/dos_error.h"
#include "text/cp932.h"

namespace dupereap::cli {

namespace {

// The "mode" value of the started and summary lines. The return after the switch serves only a
// value that is none of the enumerators; without a default label, a compiler can still warn when a
// new mode has no case.
const char* ModeName(ErasureMode mode) {
  switch (mode) {
    case ErasureMode::kErase:
      return "erase";
    case ErasureMode::kTrash:
      return "trash";
    case ErasureMode::kPreview:
      return "preview";
  }
  return "erase";
}

// The event of a duplicate gone, by what became of it.
const char* ErasedEventName(ErasureMode mode) {
  // Must keep in step with ModeName: a run started with "trash" tells its files as "trashed". The
  // names are part of the output that readers of the lines match on.
  switch (mode) {
    case ErasureMode::kErase:
      return "erased";
    case ErasureMode::kTrash:
      return "trashed";
    case ErasureMode::kPreview:
      return "previewed";
  }
  return "erased";
}

}  // namespace

// A value outside the enumerators reads as "refused", so the field holds one of three known words
// in any case.
const char* JsonCauseName(EraseFailureCause cause) {
  switch (cause) {
    case EraseFailureCause::kNeedsForce:
      return "needs-force";
    case EraseFailureCause::kRefused:
      return "refused";
    case EraseFailureCause::kChanged:
      return "changed";
  }
  return "refused";
}

// Codes without a name of their own fall together as "io-error". FolderNotRead writes the number
// beside this name, so two such codes can still be told apart.
const char* JsonNotReadCauseName(int dos_code) {
  switch (dos_code) {
    case dos::kFileNotFound:
      return "file-not-found";
    case dos::kPathNotFound:
      return "path-not-found";
    case dos::kTooManyOpenFiles:
      return "too-many-open-files";
    case dos::kAccessDenied:
      return "access-denied";
    case dos::kNotReady:
      return "not-ready";
    case dos::kHostNameTooLong:
      return "name-too-long";
  }
  return "io-error";
}

// Unlike the other cause names, the fallback here is a word of its own, "unknown", which no
// enumerator yields.
const char* JsonCauseName(LeftOutCause cause) {
  switch (cause) {
    case LeftOutCause::kNoShiftJisForm:
      return "no-shift-jis-form";
    case LeftOutCause::kForbiddenName:
      return "forbidden-name";
    case LeftOutCause::kCaseCollision:
      return "case-collision";
    case LeftOutCause::kNotFileOrFolder:
      return "not-file-or-folder";
    case LeftOutCause::kPseudoFileSystem:
      return "pseudo-file-system";
    case LeftOutCause::kInterruptedErasure:
      return "interrupted-erasure";
    case LeftOutCause::kTrashFolder:
      return "trash-folder";
  }
  return "unknown";
}

const char* JsonCauseName(NotComparedCause cause) {
  switch (cause) {
    case NotComparedCause::kStampsInFuture:
      return "stamps-in-future";
    case NotComparedCause::kStampsUnsettled:
      return "stamps-unsettled";
  }
  return "stamps-unsettled";
}

// Callers hold `mutex_`, which keeps the lines of two threads from mixing. The result is that of
// the write; Summary alone passes it on, the other events drop it. `flush` is true for the run's
// milestones and errors, and false for the events told per file, pair or folder, which can be
// many.
bool JsonRunEvents::Emit(const JsonLine& line, bool flush) {
  return out_.WriteText(line.Close(), flush);
}

// Adds a DOS path and its host path under `prefix`: "sweep_" gives "sweep_path" and
// "sweep_host_path", an empty prefix gives "path" and "host_path". A null `host_path` means that
// none is known.
void JsonRunEvents::AddPaths(JsonLine& line, const std::string& prefix,
                             const std::string& dos_path,
                             const std::string* host_path) {
  // A DOS name of the view always has its UTF-8 form; the Shift-JIS bytes
  // are told should one not.
  if (std::optional<std::string> utf8 = Cp932ToUtf8(dos_path)) {
    line.Text(prefix + "path", *utf8);
  } else {
    line.Bytes(prefix + "path", dos_path);
  }
  // Bytes rather than Text, because a host name need not be valid UTF-8. An unknown path is
  // written as null, so the key is present either way.
  if (host_path != nullptr) {
    line.Bytes(prefix + "host_path", *host_path);
  } else {
    line.Null(prefix + "host_path");
  }
}

// The remembered path comes first, since `files_` may no longer find a file whose name has been
// taken away. It takes `mutex_` itself, so the event methods call it before they lock. The result
// is a copy and outlives the map's entry; it is empty when neither source knows the path.
std::optional<std::string> JsonRunEvents::HostOf(const std::string& dos_path) {
  {
    const std::lock_guard lock(mutex_);
    const auto known = hosts_.find(dos_path);
    if (known != hosts_.end()) return known->second;
  }
  // Reached with the lock released, so a slow lookup does not hold up the events of other threads.
  return files_.HostPathOf(dos_path);
}

void JsonRunEvents::RunStarted(ErasureMode mode) {
  const std::lock_guard lock(mutex_);
  // FileErased reads this to choose its event name, so RunStarted has to come before the first
  // erasure. Paths remembered from an earlier run are dropped with it.
  mode_ = mode;
  hosts_.clear();
  Emit(JsonLine("started").Text("mode", ModeName(mode)), true);
}

void JsonRunEvents::ReferenceScanned(int64_t files) {
  const std::lock_guard lock(mutex_);
  Emit(JsonLine("scanned").Text("side", "reference").Number("files", files),
       true);
}

void JsonRunEvents::SweepScanned(int64_t files) {
  const std::lock_guard lock(mutex_);
  Emit(JsonLine("scanned").Text("side", "sweep").Number("files", files), true);
}

void JsonRunEvents::IdenticalPair(const std::string& reference_path,
                                  const std::string& sweep_path, int64_t size) {
  // Asked now, before the erasure takes the sweep file's name away.
  const std::optional<std::string> reference_host =
      files_.HostPathOf(reference_path);
  const std::optional<std::string> sweep_host = files_.HostPathOf(sweep_path);
  const std::lock_guard lock(mutex_);
  // Only the sweep side is remembered, as it is the one that gets erased. When no host path was
  // found nothing is stored, and HostOf asks `files_` again later.
  if (sweep_host) hosts_[sweep_path] = *sweep_host;
  JsonLine line("identical");
  AddPaths(line, "reference_", reference_path,
           reference_host ? &*reference_host : nullptr);
  AddPaths(line, "sweep_", sweep_path, sweep_host ? &*sweep_host : nullptr);
  line.Number("size", size);
  Emit(line, false);
}

void JsonRunEvents::PairNotCompared(const std::string& reference_path,
                                    const std::string& sweep_path,
                                    NotComparedCause cause) {
  NotComparedPair pair;
  pair.reference_path = reference_path;
  pair.sweep_path = sweep_path;
  pair.reference_host_path = files_.HostPathOf(reference_path);
  pair.sweep_host_path = files_.HostPathOf(sweep_path);
  pair.cause = cause;
  const std::lock_guard lock(mutex_);
  JsonLine line("not-compared");
  AddPaths(line, "reference_", reference_path,
           pair.reference_host_path ? &*pair.reference_host_path : nullptr);
  AddPaths(line, "sweep_", sweep_path,
           pair.sweep_host_path ? &*pair.sweep_host_path : nullptr);
  line.Text("cause", JsonCauseName(cause));
  Emit(line, false);
  // The tally is optional. The pair is moved only after Emit, because the line takes its host
  // paths out of `pair`; the tally is filled under the same lock.
  if (tally_ != nullptr) tally_->Add(std::move(pair));
}

// Leaves the remembered host path in place, so a FileErased or EraseFailed that follows for the
// same file still finds it.
void JsonRunEvents::AttributeResetFailed(const std::string& sweep_path) {
  const std::optional<std::string> host = HostOf(sweep_path);
  const std::lock_guard lock(mutex_);
  JsonLine line("attribute-reset-failed");
  AddPaths(line, "", sweep_path, host ? &*host : nullptr);
  Emit(line, false);
}

void JsonRunEvents::FileErased(const std::string& sweep_path, int64_t size) {
  const std::optional<std::string> host = HostOf(sweep_path);
  const std::lock_guard lock(mutex_);
  JsonLine line(ErasedEventName(mode_));
  AddPaths(line, "", sweep_path, host ? &*host : nullptr);
  line.Number("size", size);
  Emit(line, false);
  // The file has had its last use of the remembered path, so the map does not grow with the files
  // erased. `host` is a copy and is not touched by this.
  hosts_.erase(sweep_path);
}

// The remembered path stays here, unlike in FileErased: the next RunStarted clears it at the
// latest.
void JsonRunEvents::EraseFailed(const std::string& sweep_path,
                                EraseFailureCause cause) {
  const std::optional<std::string> host = HostOf(sweep_path);
  const std::lock_guard lock(mutex_);
  JsonLine line("erase-failed");
  AddPaths(line, "", sweep_path, host ? &*host : nullptr);
  line.Text("cause", JsonCauseName(cause));
  Emit(line, false);
}

// The host path comes from the caller and is not looked up, as the folder is already gone when
// this is told.
void JsonRunEvents::FolderRemoved(
    const std::string& folder, const std::optional<std::string>& host_path) {
  const std::lock_guard lock(mutex_);
  JsonLine line("folder-removed");
  AddPaths(line, "", folder, host_path ? &*host_path : nullptr);
  Emit(line, false);
}

void JsonRunEvents::FolderNotRead(const std::string& folder, int dos_code) {
  const std::optional<std::string> host = HostOf(folder);
  const std::lock_guard lock(mutex_);
  JsonLine line("unreadable-folder");
  AddPaths(line, "", folder, host ? &*host : nullptr);
  line.Text("cause", JsonNotReadCauseName(dos_code));
  line.Number("code", dos_code);
  Emit(line, false);
}

void JsonRunEvents::StopRequested() {
  const std::lock_guard lock(mutex_);
  Emit(JsonLine("stop-requested"), true);
}

void JsonRunEvents::RunEnded() {
  const std::lock_guard lock(mutex_);
  Emit(JsonLine("ended"), true);
}

void JsonRunEvents::LeftOut(const LeftOutEntry& entry) {
  const std::lock_guard lock(mutex_);
  Emit(JsonLine("left-out")
           .Bytes("host_path", entry.host_path)
           .Text("cause", JsonCauseName(entry.cause)),
       false);
}

void JsonRunEvents::PutBack(const PutBackEntry& entry) {
  const std::lock_guard lock(mutex_);
  Emit(JsonLine("put-back")
           .Bytes("host_path", entry.host_path)
           .Bytes("temp_host_path", entry.temp_host_path)
           .Flag("done", entry.done),
       false);
}

// The host path is part of the entry, so "host_path" is not null on this line.
void JsonRunEvents::LeftAside(const LeftAsideFile& file) {
  const std::lock_guard lock(mutex_);
  JsonLine line("left-aside");
  AddPaths(line, "", file.dos_path, &file.host_path);
  Emit(line.Bytes("temp_host_path", file.temp_host_path), false);
}

void JsonRunEvents::Error(const std::string& utf8_message) {
  const std::lock_guard lock(mutex_);
  Emit(JsonLine("error").Bytes("message", utf8_message), true);
}

// The mode is taken from `summary`, not from `mode_`, so the line does not depend on RunStarted
// having been called. Returns whether the line was written, flush included, which lets the caller
// notice lost output at the end of the run.
bool JsonRunEvents::Summary(const RunTotals& totals,
                            const JsonSummary& summary) {
  const std::lock_guard lock(mutex_);
  return Emit(JsonLine("summary")
                  .Text("mode", ModeName(summary.mode))
                  .Flag("scans_done", totals.scans_done)
                  .Number("reference_files", summary.reference_files)
                  .Number("sweep_files", summary.sweep_files)
                  .Number("erased", totals.erased)
                  .Number("bytes", totals.bytes_freed)
                  .Number("erase_failures", totals.erase_failures)
                  .Number("needs_force", totals.failures_needing_force)
                  .Number("refused", totals.failures_refused)
                  .Number("changed", totals.failures_changed)
                  .Number("folders_removed", totals.folders_removed)
                  .Number("not_compared", totals.pairs_not_compared)
                  .Number("not_compared_in_future",
                          totals.not_compared_in_future)
                  .Number("left_out", summary.left_out)
                  .Number("put_back", summary.put_back)
                  .Number("not_put_back", summary.not_put_back)
                  .Number("folders_not_read", summary.folders_not_read)
                  .Number("left_aside", summary.left_aside)
                  .Number("exit_status", summary.exit_status),
              true);
}

}  // namespace dupereap::cli
