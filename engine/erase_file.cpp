#include "engine/erase_file.h"

#include "dos/dos_error.h"
#include "dos/file_identity.h"

namespace dupereap {

namespace {

// Whether the file at `path` is still the file `seen`, with the bytes it
// had (gone, replaced or rewritten otherwise). The change time is not
// asked: the checked erasure's own refusals stamp it (a move aside and
// back, a reset undone), which is no change of the file. Never raises: a
// file that cannot be looked at is not known to be unchanged.
bool StillAsSeen(FileServices& files, const std::string& path,
                 const FileIdentity& seen) noexcept {
  try {
    const std::optional<FileIdentity> now = files.Identify(path);
    return now && SameFileAndContent(*now, seen);
  } catch (...) {
    return false;
  }
}

// Whether a search shows the file at `path` read-only. Never raises.
bool ShownReadOnly(FileServices& files, const std::string& path) noexcept {
  try {
    SearchRec rec;
    const bool read_only =
        files.FindFirst(path, faHidden | faSysFile, rec) == 0 &&
        (rec.attr & faReadOnly) != 0;
    files.FindClose(rec);
    return read_only;
  } catch (...) {
    return false;
  }
}

// The erasure refused with `code` (0: not an IOError): why, by what the
// services tell of the two files now. The contract's codes: 2 the file is
// not the one compared; 5 read-only, or the file kept went or changed with
// it, or something else refused (a folder, no trash took it, the host).
// The file erased changed only where the services said so (2): after a 5
// its stamps may be the refusal's own.
EraseOutcome WhyRefused(FileServices& files, int code,
                        const std::string& sweep_path,
                        const std::string& reference_path,
                        const ComparedPair& proved) noexcept {
  if (code == dos::kFileNotFound) return EraseOutcome::kChanged;
  if (code != dos::kAccessDenied) return EraseOutcome::kRefused;
  if (ShownReadOnly(files, sweep_path)) return EraseOutcome::kReadOnly;
  if (!StillAsSeen(files, reference_path, proved.reference)) {
    return EraseOutcome::kChanged;
  }
  return EraseOutcome::kRefused;
}

EraseOutcome EraseProved(FileServices& files, const std::string& sweep_path,
                         const std::string& reference_path,
                         const ComparedPair& proved) noexcept {
  try {
    if (!files.FileExists(sweep_path)) {
      // Not found by a plain search: hidden or system when it is still the
      // file compared, gone or replaced otherwise.
      return StillAsSeen(files, sweep_path, proved.sweep)
                 ? EraseOutcome::kHiddenOrSystem
                 : EraseOutcome::kChanged;
    }
    files.EraseIfUnchanged(sweep_path, proved.sweep, reference_path,
                           proved.reference);
    return EraseOutcome::kErased;
  } catch (const IOError& e) {
    return WhyRefused(files, e.Code(), sweep_path, reference_path, proved);
  } catch (...) {
    return EraseOutcome::kRefused;
  }
}

}  // namespace

EraseOutcome EraseFile(FileServices& files, const std::string& sweep_path,
                       const std::string& reference_path,
                       const ComparedPair& proved) noexcept {
  const EraseOutcome outcome =
      EraseProved(files, sweep_path, reference_path, proved);
  if (outcome == EraseOutcome::kErased) return outcome;
  // A forced reset that ends in no erasure changes nothing: the file keeps
  // the attributes it had (nothing to undo when there was no reset).
  try {
    files.RevertFileAttr(sweep_path);
  } catch (...) {
  }
  return outcome;
}

EraseFailureCause CauseOf(EraseOutcome outcome, bool forced) {
  switch (outcome) {
    case EraseOutcome::kHiddenOrSystem:
    case EraseOutcome::kReadOnly:
      return forced ? EraseFailureCause::kRefused
                    : EraseFailureCause::kNeedsForce;
    case EraseOutcome::kChanged:
      return EraseFailureCause::kChanged;
    case EraseOutcome::kErased:
    case EraseOutcome::kRefused:
      break;
  }
  return EraseFailureCause::kRefused;
}

}  // namespace dupereap
