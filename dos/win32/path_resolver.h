// What a DOS path names: the path resolved name by name through the
// folders' DOS views, from its drive's host folder.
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
#include "dos/win32/dos_drives.h"
#include "dos/win32/folder_cache.h"

namespace dupereap::win32 {

// What a DOS path names.
struct Target {
  char drive = 0;
  std::wstring host_path;    // the entry (the drive's folder for a root)
  std::wstring parent_host;  // the folder holding it; empty for a root
  bool is_root = false;
  bool is_nul = false;  // the NUL device of the folder parent_host
  ViewEntry entry;      // as listed (not for a root or NUL)
};

enum class PathKind { kNamesFile, kMayNameFolder };

// The folder a walk reached.
struct FolderWalk {
  std::wstring host;
  FolderView view;                 // checked just now
  std::vector<std::string> names;  // as listed, when collected
};

class PathResolver final : public FolderWalker {
 public:
  PathResolver(DosDrives& drives, FolderCache& cache)
      : drives_(drives), cache_(cache) {}

  // CHDIR's host part (dos/dos_drives.h): WalkFolders' names, its raises
  // as DOS errors.
  DosResult<std::vector<std::string>> ListedFolderNames(
      char drive, std::span<const std::string> names) override;

  // Walks `names` from the root of `drive`, each a folder of its parent's
  // view. IOError 3 for a missing folder, 21 for a root that is not there.
  FolderWalk WalkFolders(char drive, std::span<const std::string> names,
                         bool collect_names = false);
  // Resolves `path`: IOError 15 invalid drive, 21 not ready, 3 a missing
  // folder on the way (or a file path ending with a separator), 2 a
  // missing last name.
  Target Locate(const std::string& path, PathKind kind);

  // The view of a drive's own folder, its refusals as the walk gives them.
  FolderView RootView(char drive);
  // The view of a folder found in a view, read just now.
  FolderView FreshView(char drive, const std::wstring& folder,
                       bool is_drive_root);

  // The entry named `dos_name` (ignoring case), or `host_name` (exactly,
  // FolderListing::FindHost), in `view`, the cache's view of `folder`. A
  // view that follows this layer's own erasures may lack a name another
  // program gave in the same clock tick: it lacks none before a fresh
  // listing, which then becomes `view`, lacks it too.
  const ViewEntry* FindEntry(char drive, const std::wstring& folder,
                             bool is_drive_root, FolderView& view,
                             std::string_view dos_name);
  const ViewEntry* FindHostEntry(char drive, const std::wstring& folder,
                                 bool is_drive_root, FolderView& view,
                                 std::wstring_view host_name);

  DosDrives& Drives() { return drives_; }
  FolderCache& Cache() { return cache_; }

 private:
  DosDrives& drives_;
  FolderCache& cache_;
};

}  // namespace dupereap::win32
