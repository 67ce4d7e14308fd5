// What a DOS path names: the path resolved name by name through the folders'
// DOS views (dos/posix/view/folder_listing_cache.h), from its drive's host folder.
//
// Only entries of a view are ever found, and every folder on the way is
// entered through its entry in its parent's view, never by a host path
// lookup: so no path resolves to a name left out of the view or outside its
// drive's host folder, whatever links or odd names the host holds. Lookups
// of absolute paths, and searches' folders, go through the recent folders
// first (dos/posix/recent_folders.h), which the resolver keeps: they are
// part of the views, guarded with them by the services' lock.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dos/posix/dos_drives.h"
#include "dos/posix/dos_result.h"
#include "dos/posix/folder_view.h"
#include "dos/posix/recent_folders.h"
#include "dos/posix/view/folder_listing_cache.h"

namespace dupereap {

// What a DOS path names.
struct Target {
  char drive = 0;
  std::string host_path;    // the named entry (the root's for a root)
  std::string parent_host;  // folder holding it; empty for a root
  bool is_root = false;
  bool is_nul = false;  // the NUL device of the folder parent_host
  ListedEntry entry;    // the entry as listed (not for a root or NUL)
  // The identity of the folder parent_host as its view was listed (not for
  // a root): the steps after a check act through that folder alone.
  uint64_t parent_device = 0;
  uint64_t parent_inode = 0;
};

// Whether a path given to Locate may end with a separator of its own.
enum class PathKind { kNamesFile, kMayNameFolder };

// The folder a walk reached.
struct FolderWalk {
  std::string host;  // its host folder
  FolderView view;   // its view, checked just now
  // Whether every folder on the way is kept by change notices, so that the
  // same walk gives the same folder while the cache changes nothing.
  bool kept_by_notices = false;
  std::vector<std::string> names;  // as listed, when collected
};

struct WalkOptions {
  // The cache's change notices were taken in just before the walk.
  bool caught_up = false;
  // Fill FolderWalk::names with the names as their views list them.
  bool collect_names = false;
};

// The folder a directory search lists.
struct SearchFolder {
  std::string host;  // its host folder
  FolderView view;   // its view, checked just now
  bool at_root = false;  // the drive's root folder
};

class PathResolver final : public HostFolderWalker {
 public:
  PathResolver(const DosDrives& drives, FolderListingCache& cache)
      : drives_(drives), cache_(cache), recent_(drives, cache) {}

  // Walks `names` from the root of `drive`, each a folder of its parent's
  // view. Path not found for a missing folder; drive not ready for a root
  // that went.
  DosResult<FolderWalk> WalkFolders(char drive,
                                    std::span<const std::string> names,
                                    WalkOptions options = {});

  // Resolves `path` to what it names: invalid drive, drive not ready, path
  // not found for a missing folder on the way, file not found for a missing
  // last name. A path that ends with a separator of its own names a folder;
  // where a file is meant (`kNamesFile`) DOS refuses it with path not found,
  // as here.
  DosResult<Target> Locate(const std::string& path, PathKind kind);

  // The folder that the search `pattern` lists: the folder `names` of
  // `drive` (the drive's root when `at_root`), as the pattern's parse
  // gives them; walked as WalkFolders, unless a recent folder serves it.
  // Takes in the cache's change notices first.
  DosResult<SearchFolder> LocateSearchFolder(
      const std::string& pattern, char drive,
      std::span<const std::string> names, bool at_root);

  // An erasure of this layer's changed nothing but the view of
  // `host_folder` (RecentFolders::FollowOwnErasure); `before` is the
  // cache's generation before it.
  void FollowOwnErasure(uint64_t before, const std::string& host_folder) {
    recent_.FollowOwnErasure(before, host_folder);
  }

  // The walks the drives ask for (dos/posix/dos_drives.h).
  DosResult<std::vector<std::string>> ListedFolderNames(
      char drive, std::span<const std::string> names) override;
  DosResult<std::string> HostFolderOf(
      char drive, std::span<const std::string> names) override;

 private:
  // The rest of Locate: `name` in the folder `t.parent_host` whose view,
  // checked just now, is `view`.
  static DosResult<Target> FindIn(const FolderListing& view,
                                  const std::string& name, Target t);

  const DosDrives& drives_;
  FolderListingCache& cache_;
  RecentFolders recent_;
};

}  // namespace dupereap
