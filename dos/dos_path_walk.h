// What a DOS path names, on every host: the path taken apart (its drive,
// the drive's current directory, the names from the root, dos_path.h),
// then walked name by name through the folders' DOS views from the drive's
// own host folder, each folder on the way found as a folder of its
// parent's view and entered through that entry, never by a host path
// look-up, to the last name, found in the last folder's view.
//
// Written once here, so that both hosts resolve a path by one algorithm
// and refuse it with the same DOS errors in the same order. A host gives
// only the steps it alone knows, as the members of a class `Host`:
//
//   Path    its host paths (std::string on POSIX, std::wstring on Win32)
//   View    a folder's view as its cache serves it
//   Entry   an entry of a view: dos_name, host_name, IsFolder()
//
//   Root(drive)         the drive's own host folder
//   RootView(drive)     that folder's view, checked now (a DosResult):
//                       drive not ready for one that is not there
//   Find(drive, folder, at_root, view, name)
//                       the entry named `name` (ignoring letter case) of
//                       `view`, the view of `folder` (the drive's own
//                       folder when `at_root`), or null (a DosResult); a
//                       host may answer from a fresher view of the same
//                       folder, which then becomes `view`
//   ViewOfEntry(drive, folder, entry)
//                       the view, checked now, of `folder`, found as
//                       `entry` of its parent's view (a DosResult)
//   Join(folder, entry) the host path of `entry` in `folder`
//   Reached(path, drive, folder, view, at_root)
//                       Locate's walk of `path` reached `folder`, which
//                       holds the path's last name (a host may keep it
//                       for the next path of the same folder)
//
// The steps are the host class's own calls, bound when the walk is
// compiled: no virtual call, and nothing allocated that the host's own
// loop would not.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos_drives.h"
#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_result.h"

namespace dupereap {

// Whether a path given to Locate may end with a separator of its own.
enum class PathKind { kNamesFile, kMayNameFolder };

// What a DOS path names, in a host's own forms of paths and entries.
template <typename HostPath, typename Entry>
struct DosTarget {
  char drive = 0;
  HostPath host_path;    // the named entry (the drive's folder for a root)
  HostPath parent_host;  // the folder holding it; empty for a root
  bool is_root = false;
  bool is_nul = false;  // the NUL device of the folder parent_host
  Entry entry;          // as listed (not for a root or NUL)
  // The identity of the folder parent_host as its view was listed, in the
  // host's own numbers (POSIX: device and inode; 0 where a host keeps
  // none): the steps after a check act through that folder alone.
  uint64_t parent_device = 0;
  uint64_t parent_inode = 0;
};

template <typename Host>
using DosTargetOf = DosTarget<typename Host::Path, typename Host::Entry>;

// A path's drive and the names from that drive's root, before any folder
// is looked at.
struct DosPathNames {
  char drive = 0;
  std::vector<std::string> names;
};

// The drive and names of `path`, with the current drive and the drive's
// current directory of `drives`: path not found for a path DOS refuses (an
// empty one included) and for one that ends with a separator of its own
// where a file is meant (`kNamesFile`), as DOS refuses it; invalid drive.
DosResult<DosPathNames> NamesOfDosPath(const std::string& path, PathKind kind,
                                       const DosDriveTable& drives);

// The folder a walk reached, in a host's own forms of paths and views.
template <typename HostPath, typename View>
struct DosFolderWalk {
  HostPath host;  // its host folder
  View view;      // its view, checked just now
  std::vector<std::string> names;  // as listed, when collected
};

template <typename Host>
using DosFolderWalkOf = DosFolderWalk<typename Host::Path, typename Host::View>;

// Walks `names` from the root of `drive`, each a folder of its parent's
// view: path not found for one that is no folder there, and the host's
// errors of the views (drive not ready for a root that is not there).
template <typename Host>
DosResult<DosFolderWalkOf<Host>> WalkDosFolders(
    Host& host, char drive, std::span<const std::string> names,
    bool collect_names = false) {
  DosFolderWalkOf<Host> walk;
  walk.host = host.Root(drive);
  {
    DosResult<typename Host::View> root = host.RootView(drive);
    if (!root.ok()) return root.error();
    walk.view = std::move(*root);
  }
  bool at_root = true;
  for (const std::string& name : names) {
    DosResult<const typename Host::Entry*> found =
        host.Find(drive, walk.host, at_root, walk.view, name);
    if (!found.ok()) return found.error();
    const typename Host::Entry* e = *found;
    if (e == nullptr || !e->IsFolder()) return DosError(dos::kPathNotFound);
    walk.host = host.Join(walk.host, *e);
    if (collect_names) walk.names.push_back(e->dos_name);
    // `e` is an entry of walk.view, which holds it through the call.
    DosResult<typename Host::View> next =
        host.ViewOfEntry(drive, walk.host, *e);
    if (!next.ok()) return next.error();
    walk.view = std::move(*next);
    at_root = false;
  }
  return walk;
}

// The end of a look-up: the last name `name` in `view`, the view of the
// folder `t.parent_host` of `t.drive` (its own folder when `at_root`).
// The NUL device of that folder, or file not found for a missing name.
template <typename Host, typename View>
DosResult<DosTargetOf<Host>> FindLastName(Host& host, View& view,
                                          bool at_root, std::string_view name,
                                          DosTargetOf<Host> t) {
  if (IsNulDeviceName(name)) {
    t.is_nul = true;
    return t;
  }
  DosResult<const typename Host::Entry*> found =
      host.Find(t.drive, t.parent_host, at_root, view, name);
  if (!found.ok()) return found.error();
  if (*found == nullptr) return DosError(dos::kFileNotFound);
  t.entry = **found;
  t.host_path = host.Join(t.parent_host, t.entry);
  return t;
}

// Resolves `path` to what it names, through `host`'s views: the errors of
// NamesOfDosPath, of the walk to the last name's folder, and file not found
// for a missing last name. A path that names a drive's root has no entry;
// its root's view is checked all the same.
template <typename Host>
DosResult<DosTargetOf<Host>> LocateDosPath(Host& host,
                                           const DosDriveTable& drives,
                                           const std::string& path,
                                           PathKind kind) {
  DosResult<DosPathNames> named = NamesOfDosPath(path, kind, drives);
  if (!named.ok()) return named.error();
  DosTargetOf<Host> t;
  t.drive = named->drive;
  const std::vector<std::string>& names = named->names;
  if (names.empty()) {
    DosResult<DosFolderWalkOf<Host>> root = WalkDosFolders(host, t.drive, {});
    if (!root.ok()) return root.error();
    t.is_root = true;
    t.host_path = std::move(root->host);
    return t;
  }
  // The walk's last view is the last name's folder's, checked just now.
  DosResult<DosFolderWalkOf<Host>> walk = WalkDosFolders(
      host, t.drive, std::span(names).first(names.size() - 1));
  if (!walk.ok()) return walk.error();
  t.parent_host = std::move(walk->host);
  const bool at_root = names.size() == 1;
  host.Reached(path, t.drive, t.parent_host, walk->view, at_root);
  return FindLastName(host, walk->view, at_root, names.back(), std::move(t));
}

}  // namespace dupereap
