// The guarded erase of a duplicate.
#pragma once

#include <string>

#include "dos/file_services.h"
#include "engine/run_events.h"

namespace dupereap {

// How the erase of a duplicate ended.
enum class EraseOutcome {
  kErased,
  kHiddenOrSystem,  // the plain file-exists test failed for the file compared
  kReadOnly,        // refused, and a search shows the file read-only
  kChanged,         // the file (or the one kept) is no longer as compared
  kRefused,         // anything else the system or the checked erasure refused
};

// Erases the sweep file of a pair the comparison proved the same; kErased
// when it is gone by this call. With no erase attempted when the
// file-exists test fails (a hidden or system file fails it); not erased when
// the erase raises anything, and so when the file at `sweep_path` is no
// longer the file compared, unchanged, or when its going would take the
// reference file with it (one file seen through two mounts). Where it is not
// erased, an attribute reset made just before is undone. Never raises.
EraseOutcome EraseFile(FileServices& files, const std::string& sweep_path,
                       const std::string& reference_path,
                       const ComparedPair& proved) noexcept;

// The cause a failed erase is told with: a hidden, system or read-only file
// needs --force, unless the run forced it already (its reset then was
// refused, or undone by another program: a refusal).
EraseFailureCause CauseOf(EraseOutcome outcome, bool forced);

}  // namespace dupereap
