// The folders the last few absolute paths' last names were looked up in.
//
// A run goes back and forth between a reference folder and a sweep folder,
// asking of one file after another in each: walking every path from its
// drive's root again would cost a lookup per folder on the way for each.
// So the folder an absolute path's last name was found in is kept by the
// text of the path up to its last separator, and used again for the next
// path with the same text as long as nothing can have changed what the walk
// would find: only while the listing cache has served, read and forgotten
// nothing since (its generation), the drive's root is still the folder it
// was, and every folder on the way was kept by change notices when walked.
//
// This layer's own erasures change the generation while they change nothing
// on any path: FollowOwnErasure keeps the folders good through them.
//
// The path resolver (dos/posix/path_resolver.h) owns them and alone asks of
// them: for its look-ups, the searches' folders and the erasures' follow-up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/posix/dos_drives.h"
#include "dos/posix/folder_view.h"
#include "dos/posix/view/folder_listing_cache.h"

namespace dupereap {

// A folder an absolute path's last name was looked up in lately.
struct ResolvedFolder {
  std::string text;  // the path up to its last separator, as given
  uint64_t generation = 0;
  char drive = 0;
  bool at_root = false;  // the drive's root folder
  std::string host;
  FolderView root;     // the drive root's view
  FolderView listing;  // the folder's view
};

class RecentFolders {
 public:
  RecentFolders(const DosDrives& drives, FolderListingCache& cache)
      : drives_(drives), cache_(cache) {}
  RecentFolders(const RecentFolders&) = delete;
  RecentFolders& operator=(const RecentFolders&) = delete;

  // The text of an absolute path "x:\...\name" up to its last separator,
  // when its last name is a plain one (not empty, "." or "..", no ':').
  static std::optional<std::string_view> FolderText(std::string_view path);

  // The folder that holds the last name of `path`, as a walk would find it
  // now; null when the path must be walked. Takes in the cache's change
  // notices first, for the walk too.
  const ResolvedFolder* Find(const std::string& path);
  // Keeps the folder `host` of `drive`, whose view `listing` the walk of
  // `path` found kept by change notices all the way.
  void Remember(const std::string& path, char drive, const std::string& host,
                const FolderView& listing, bool at_root);
  // An erasure of this layer's changed nothing but the view of
  // `host_folder`, and no folder on any path: the folders kept stay good,
  // with that folder's new view. `before` is the cache's generation before
  // the erasure.
  void FollowOwnErasure(uint64_t before, const std::string& host_folder);

 private:
  const DosDrives& drives_;
  FolderListingCache& cache_;
  std::array<ResolvedFolder, 4> resolved_;
  size_t next_ = 0;
};

}  // namespace dupereap
