// What a DOS path names: the path resolved name by name through the
// folders' DOS views, from its drive's host folder. The walk is the one of
// every host (dos/dos_path_walk.h); this resolver gives it this host's
// steps: the views of the folder cache, and a name a view that follows
// this layer's own erasures lacks asked of a fresh listing.
//
// Only entries of a view are ever found, every name looked up ignoring
// letter case in its folder's view, and the host path is built from the
// host names found there: no path reaches a name left out of the view, a
// reparse point, or a place outside its drive's folder, whatever the user
// typed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_drives.h"
#include "dos/dos_path_walk.h"
#include "dos/dos_result.h"
#include "dos/win32/dos_drives.h"
#include "dos/win32/folder_cache.h"

namespace dupereap::win32 {

// What a DOS path names (dos/dos_path_walk.h), in this host's forms.
using Target = DosTarget<std::wstring, ViewEntry>;

// The folder a walk reached.
using FolderWalk = DosFolderWalk<std::wstring, FolderView>;

class PathResolver final : public FolderWalker {
 public:
  PathResolver(DosDrives& drives, FolderCache& cache)
      : drives_(drives), cache_(cache) {}

  // CHDIR's host part (dos/dos_drives.h): WalkFolders' names.
  DosResult<std::vector<std::string>> ListedFolderNames(
      char drive, std::span<const std::string> names) override;

  // Walks `names` from the root of `drive`, each a folder of its parent's
  // view: path not found for a missing folder, drive not ready for a root
  // that is not there, the error of a folder that could not be read.
  DosResult<FolderWalk> WalkFolders(char drive,
                                    std::span<const std::string> names,
                                    bool collect_names = false);
  // Resolves `path`: invalid drive, drive not ready, path not found for a
  // missing folder on the way (or a file path ending with a separator),
  // file not found for a missing last name.
  DosResult<Target> Locate(const std::string& path, PathKind kind);

  // The view of a drive's own folder, its refusals as the walk gives them.
  DosResult<FolderView> RootView(char drive);
  // The view of a folder found in a view, read just now.
  DosResult<FolderView> FreshView(char drive, const std::wstring& folder,
                                  bool is_drive_root);

  // The entry named `dos_name` (ignoring case), or `host_name` (exactly,
  // FolderListing::FindHost), in `view`, the cache's view of `folder`, or
  // null. A view that follows this layer's own erasures may lack a name
  // another program gave in the same clock tick: it lacks none before a
  // fresh listing, which then becomes `view`, lacks it too. The error of
  // that listing; none for the host name of a folder that went meanwhile.
  DosResult<const ViewEntry*> FindEntry(char drive, const std::wstring& folder,
                                        bool is_drive_root, FolderView& view,
                                        std::string_view dos_name);
  DosResult<const ViewEntry*> FindHostEntry(char drive,
                                            const std::wstring& folder,
                                            bool is_drive_root,
                                            FolderView& view,
                                            std::wstring_view host_name);

  DosDrives& Drives() { return drives_; }
  FolderCache& Cache() { return cache_; }

 private:
  DosDrives& drives_;
  FolderCache& cache_;
};

}  // namespace dupereap::win32
