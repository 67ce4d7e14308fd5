// The DOS view of one host folder, as the listing cache serves it
// (dos/posix/view/folder_listing_cache.h), its refusals turned into DOS errors.
//
// The cache answers with the host's errno. Here a folder named by a path is
// a folder on the way to a last name, so a missing one is "path not found";
// a drive's own host folder that is gone or is no folder is a drive that is
// not ready, as a floppy drive without its disk.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "dos/posix/dos_result.h"
#include "dos/posix/view/folder_listing_cache.h"

namespace dupereap {

using FolderView = std::shared_ptr<const FolderListing>;

// The view of `host_folder`: a drive's own host folder (`is_drive_root`,
// whose link is followed) or a folder found in a view, with `listed_as` its
// entry in its parent's view.
DosResult<FolderView> ViewOfFolder(FolderListingCache& cache,
                                   const std::string& host_folder,
                                   bool is_drive_root,
                                   const EntryStat* listed_as = nullptr);

}  // namespace dupereap
