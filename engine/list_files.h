// The inventory scan: lists the files of one folder, and optionally of every
// folder below it, into an inventory.
#pragma once

#include <string>

#include "engine/file_inventory.h"
#include "engine/run_ports.h"
#include "dos/file_services.h"

namespace dupereap {

// Appends one row per file found below `folder`, depth first, in the order the
// directory search reports the entries; yields once per folder before reading
// its entries. A search that fails ends that folder's listing silently.
void ListFiles(FileServices& files, Yielder& yielder, const std::string& folder,
               FileInventory& inventory, bool include_subfolders);

}  // namespace dupereap
