// The inventory scan: lists the files of one folder, and optionally of every
// folder below it, into an inventory.
#pragma once

#include <functional>
#include <string>

#include "engine/file_inventory.h"
#include "engine/run_ports.h"
#include "dos/file_services.h"

namespace dupereap {

// Appends one row per file found below `folder`, depth first, in the order the
// directory search reports the entries; yields once per folder before reading
// its entries. A search that fails ends that folder's listing, and the scan
// goes on; `not_read`, when given, hears of it: the folder (its DOS path,
// without a trailing backslash but at a root) and the DOS code of the
// failure. A folder with no entries is no failure.
using FolderNotReadObserver =
    std::function<void(const std::string& folder, int dos_code)>;
void ListFiles(FileServices& files, Yielder& yielder, const std::string& folder,
               FileInventory& inventory, bool include_subfolders,
               const FolderNotReadObserver& not_read = {});

}  // namespace dupereap
