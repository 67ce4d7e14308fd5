// The guarded erase of a duplicate.
#pragma once

#include <string>

#include "dos/file_services.h"

namespace dupereap {

// Erases the sweep file of a pair the comparison proved the same; true when
// it is gone by this call. False, with no erase attempted, when the
// file-exists test fails (a hidden or system file fails it); false when the
// erase raises anything, and so when the file at `sweep_path` is no longer
// the file compared, unchanged, or when its going would take the reference
// file with it (one file seen through two mounts). Where it gives false, an
// attribute reset made just before is undone. Never raises.
bool EraseFile(FileServices& files, const std::string& sweep_path,
               const std::string& reference_path,
               const ComparedPair& proved) noexcept;

}  // namespace dupereap
