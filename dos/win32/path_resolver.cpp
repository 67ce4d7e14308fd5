/*
 * Looks names up in the folder views of the cache, for DOS paths and for host names alike. A DOS
 * path is walked by shared code that calls back into the small adapter here, which passes each
 * step on to the resolver's own methods. Views are shared pointers and the entries found are plain
 * pointers into them, so whoever looks up an entry must hold on to the view it came from.
 */
#include "dos/win32/path_resolver.h"

#include <utility>

#include "dos/dos_error.h"
#include "dos/win32/host_files.h"
#include "dos/win32/win32_errors.h"

namespace dupereap::win32 {

namespace {

// A drive's own folder that is not there is a drive that is not ready, as
// a floppy drive without its disk.
std::error_code RootError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return DosError(dos::kNotReady);
    default:
      return DosErrorOfWin32(error, false);
  }
}

// This host's steps of the walk (dos/dos_path_walk.h): the cache's views,
// a name a view following the layer's own erasures lacks asked of a fresh
// one. Nothing is kept of a walk.
class WalkSteps {
 public:
  using Path = std::wstring;
  using View = FolderView;
  using Entry = ViewEntry;

  explicit WalkSteps(PathResolver& resolver) : resolver_(resolver) {}

  const std::wstring& Root(char drive) const {
    return resolver_.Drives().Root(drive);
  }
  DosResult<FolderView> RootView(char drive) {
    return resolver_.RootView(drive);
  }
  DosResult<const ViewEntry*> Find(char drive, const std::wstring& folder,
                                   bool at_root, FolderView& view,
                                   std::string_view name) {
    return resolver_.FindEntry(drive, folder, at_root, view, name);
  }
  DosResult<FolderView> ViewOfEntry(char drive, const std::wstring& folder,
                                    const ViewEntry& /*entry*/) {
    // `folder` is already the path of the entry's own folder, so the entry itself is not needed.
    // It is read as no drive root, which refuses a reparse point put there since the parent was
    // listed.
    FolderView view;
    const DWORD error = resolver_.Cache().Get(
        folder, false, resolver_.Drives().KeepsViews(drive), view);
    if (error != 0) return DosErrorOfWin32(error, false);
    return view;
  }
  static std::wstring Join(const std::wstring& folder, const ViewEntry& e) {
    return JoinHostPath(folder, e.host_name);
  }
  void Reached(const std::string& /*path*/, char /*drive*/,
               const std::wstring& /*folder*/, const FolderView& /*view*/,
               bool /*at_root*/) {}

 private:
  PathResolver& resolver_;
};

}  // namespace

DosResult<FolderView> PathResolver::RootView(char drive) {
  FolderView view;
  const DWORD error =
      cache_.Get(drives_.Root(drive), true, drives_.KeepsViews(drive), view);
  // Errors of a drive's own folder go through RootError, so a missing one is reported as a drive
  // not ready rather than as a path not found.
  if (error != 0) return RootError(error);
  return view;
}

DosResult<FolderView> PathResolver::FreshView(char drive,
                                              const std::wstring& folder,
                                              bool is_drive_root) {
  FolderView view;
  const DWORD error =
      cache_.Fresh(folder, is_drive_root, drives_.KeepsViews(drive), view);
  if (error != 0) {
    return is_drive_root ? RootError(error) : DosErrorOfWin32(error, false);
  }
  return view;
}

DosResult<const ViewEntry*> PathResolver::FindEntry(
    char drive, const std::wstring& folder, bool is_drive_root,
    FolderView& view, std::string_view dos_name) {
  const ViewEntry* e = view->Find(dos_name);
  // A miss is final unless the view follows the layer's own erasures. Only such a view may lack a
  // name that the folder has.
  if (e != nullptr || !view->FollowsOwnErasures()) return e;
  // This must be a fresh read: the cache's Get could hand back the same kept view while the
  // folder's stamps stay, and the name would be missed again.
  DosResult<FolderView> fresh = FreshView(drive, folder, is_drive_root);
  if (!fresh.ok()) return fresh.error();
  // The caller's view is replaced before the search, since the entry returned lies in the new
  // listing and lives only as long as a view holds it. Pointers taken from the old view may dangle
  // from here on.
  view = std::move(*fresh);
  return view->Find(dos_name);
}

DosResult<const ViewEntry*> PathResolver::FindHostEntry(
    char drive, const std::wstring& folder, bool is_drive_root,
    FolderView& view, std::wstring_view host_name) {
  // Works as FindEntry does, but by host name, and differs when the fresh read fails: a folder
  // below the root that has gone counts as a miss and not as an error. The caller's view then
  // stays as it was.
  const ViewEntry* e = view->FindHost(host_name);
  if (e != nullptr || !view->FollowsOwnErasures()) return e;
  DosResult<FolderView> fresh = FreshView(drive, folder, is_drive_root);
  if (!fresh.ok()) {
    // The folder went meanwhile: nothing in it has a DOS form.
    if (fresh.error() == DosError(dos::kFileNotFound) ||
        fresh.error() == DosError(dos::kPathNotFound)) {
      return static_cast<const ViewEntry*>(nullptr);
    }
    return fresh.error();
  }
  view = std::move(*fresh);
  return view->FindHost(host_name);
}

DosResult<FolderWalk> PathResolver::WalkFolders(
    char drive, std::span<const std::string> names, bool collect_names) {
  // The adapter holds nothing but a reference to this resolver, so one is made for each walk and
  // dropped with it.
  WalkSteps steps(*this);
  return WalkDosFolders(steps, drive, names, collect_names);
}

DosResult<std::vector<std::string>> PathResolver::ListedFolderNames(
    char drive, std::span<const std::string> names) {
  DosResult<FolderWalk> walk = WalkFolders(drive, names, true);
  if (!walk.ok()) return walk.error();
  // The walk is local to this call, so its names can be moved out instead of copied.
  return std::move(walk->names);
}

DosResult<Target> PathResolver::Locate(const std::string& path,
                                       PathKind kind) {
  WalkSteps steps(*this);
  return LocateDosPath(steps, drives_, path, kind);
}

}  // namespace dupereap::win32
