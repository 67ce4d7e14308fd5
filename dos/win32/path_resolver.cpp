/*
 * Turns a parsed DOS path into a host path by reading one folder view for each name on the way.
 * WalkFolders starts at the drive's root view, finds each name in the current view, extends the
 * host path with the host name found there and then fetches the next view from the cache. Locate
 * applies this to every name but the last and looks that one up itself. A failed lookup may
 * replace the view with a fresh one, so entry pointers hold only as long as the view they came
 * from.
 */
#include "dos/win32/path_resolver.h"

#include <optional>

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/win32/host_files.h"
#include "dos/win32/win32_errors.h"

namespace dupereap::win32 {

namespace {

// A drive's own folder that is not there is a drive that is not ready, as
// a floppy drive without its disk.
[[noreturn]] void RaiseRootError(DWORD error) {
  // Other refusals of a root keep their usual code, so access denied on it gives 5 and not 21.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      throw IOError(dos::kNotReady);
    default:
      RaiseWin32Error(error, false);
  }
}

}  // namespace

FolderView PathResolver::RootView(char drive) {
  FolderView view;
  const DWORD error =
      cache_.Get(drives_.Root(drive), true, drives_.KeepsViews(drive), view);
  if (error != 0) RaiseRootError(error);
  return view;
}

FolderView PathResolver::FreshView(char drive, const std::wstring& folder,
                                   bool is_drive_root) {
  FolderView view;
  const DWORD error =
      cache_.Fresh(folder, is_drive_root, drives_.KeepsViews(drive), view);
  if (error != 0) {
    if (is_drive_root) RaiseRootError(error);
    // False makes ERROR_FILE_NOT_FOUND a missing path (3), since what was sought here is a folder.
    RaiseWin32Error(error, false);
  }
  return view;
}

const ViewEntry* PathResolver::FindEntry(char drive, const std::wstring& folder,
                                        bool is_drive_root, FolderView& view,
                                        std::string_view dos_name) {
  const ViewEntry* e = view->Find(dos_name);
  // Only a miss can be wrong, and only in a view that follows own erasures, so a hit costs no
  // second listing.
  if (e != nullptr || !view->FollowsOwnErasures()) return e;
  // The caller's view is replaced because the pointer returned next points into it; a local view
  // would leave it dangling.
  view = FreshView(drive, folder, is_drive_root);
  return view->Find(dos_name);
}

const ViewEntry* PathResolver::FindHostEntry(char drive,
                                            const std::wstring& folder,
                                            bool is_drive_root,
                                            FolderView& view,
                                            std::wstring_view host_name) {
  const ViewEntry* e = view->FindHost(host_name);
  if (e != nullptr || !view->FollowsOwnErasures()) return e;
  try {
    view = FreshView(drive, folder, is_drive_root);
  } catch (const IOError& error) {
    // The folder went meanwhile: nothing in it has a DOS form.
    if (error.Code() == dos::kFileNotFound ||
        error.Code() == dos::kPathNotFound) {
      // A drive root that went raises 21 instead, which is passed on.
      return nullptr;
    }
    throw;
  }
  return view->FindHost(host_name);
}

FolderWalk PathResolver::WalkFolders(char drive,
                                     std::span<const std::string> names,
                                     bool collect_names) {
  FolderWalk walk;
  walk.host = drives_.Root(drive);
  walk.view = RootView(drive);
  const bool keep = drives_.KeepsViews(drive);
  bool at_root = true;
  for (const std::string& name : names) {
    const ViewEntry* e = FindEntry(drive, walk.host, at_root, walk.view, name);
    // Only the first name is sought in the drive's own folder; for "c:\a\b" the flag is true for a
    // and false for b.
    at_root = false;
    if (e == nullptr || !e->IsFolder()) throw IOError(dos::kPathNotFound);
    walk.host = JoinHostPath(walk.host, e->host_name);
    // The entry lives in walk.view, so its names must be read before the next view is moved in.
    if (collect_names) walk.names.push_back(e->dos_name);
    FolderView next;
    const DWORD error = cache_.Get(walk.host, false, keep, next);
    if (error != 0) RaiseWin32Error(error, false);
    walk.view = std::move(next);
  }
  return walk;
}

DosResult<std::vector<std::string>> PathResolver::ListedFolderNames(
    char drive, std::span<const std::string> names) {
  return DosResultOfCall(
      [&] { return WalkFolders(drive, names, true).names; });
}

Target PathResolver::Locate(const std::string& path, PathKind kind) {
  std::optional<ParsedDosPath> parsed = ParseDosPath(path);
  if (path.empty() || !parsed) throw IOError(dos::kPathNotFound);
  // "c:\ref\a.txt\" is refused as a file, while "c:\" has no names and goes on to become a root
  // target.
  if (kind == PathKind::kNamesFile && parsed->trailing_separator &&
      !parsed->names.empty()) {
    throw IOError(dos::kPathNotFound);
  }
  Target t;
  t.drive = parsed->drive.value_or(drives_.Current());
  if (!drives_.Has(t.drive)) throw IOError(dos::kInvalidDrive);
  const std::vector<std::string> names =
      ResolveNames(*parsed, drives_.CurrentDirectory(t.drive));
  if (names.empty()) {
    RootView(t.drive);  // a root that is not there: not ready
    t.is_root = true;
    t.host_path = drives_.Root(t.drive);
    return t;
  }
  FolderWalk walk =
      WalkFolders(t.drive, std::span(names).first(names.size() - 1));
  t.parent_host = walk.host;
  const std::string& last = names.back();
  // Tested after the walk, so NUL in a missing folder still gives 3.
  if (IsNulDeviceName(last)) {
    t.is_nul = true;
    return t;
  }
  const ViewEntry* e =
      FindEntry(t.drive, walk.host, names.size() == 1, walk.view, last);
  if (e == nullptr) throw IOError(dos::kFileNotFound);
  // Copied, because walk.view ends with this call.
  t.entry = *e;
  t.host_path = JoinHostPath(t.parent_host, e->host_name);
  return t;
}

}  // namespace dupereap::win32
