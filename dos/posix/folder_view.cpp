/*
 * Fetches a folder's listing through the cache and turns a non-zero errno into the DOS error
 * returned in its place.
 */
#include "dos/posix/folder_view.h"

#include <cerrno>

#include "dos/dos_error.h"

namespace dupereap {

DosResult<FolderView> ViewOfFolder(FolderListingCache& cache,
                                   const std::string& host_folder,
                                   bool is_drive_root,
                                   const EntryStat* listed_as) {
  FolderView view;
  const int err = cache.Get(host_folder, is_drive_root, view, listed_as);
  if (err == 0) return view;
  // Tested before the general mapping, which isn't told about drive roots; a root's other errors,
  // such as EACCES, still go there.
  if (is_drive_root && (err == ENOENT || err == ENOTDIR)) {
    return DosError(dos::kNotReady);
  }
  return DosErrorOfErrno(err, false);
}

}  // namespace dupereap
