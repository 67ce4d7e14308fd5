#include "dos/posix/path_resolver.h"

#include <optional>
#include <utility>

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"

namespace dupereap {

DosResult<FolderWalk> PathResolver::WalkFolders(
    char drive, std::span<const std::string> names, WalkOptions options) {
  if (!options.caught_up) cache_.CatchUp();
  FolderWalk walk;
  walk.host = drives_.Root(drive);
  DosResult<FolderView> view = ViewOfFolder(cache_, walk.host, true);
  if (!view.ok()) return view.error();
  bool watched = (*view)->KeptByNotices();
  for (const std::string& name : names) {
    const ListedEntry* e = (*view)->Find(name);
    if (e == nullptr || !e->IsFolder()) return DosError(dos::kPathNotFound);
    walk.host = JoinHostPath(walk.host, e->host_name);
    if (options.collect_names) walk.names.push_back(e->dos_name);
    const EntryStat listed_as = e->st;  // `e` goes with its view
    view = ViewOfFolder(cache_, walk.host, false, &listed_as);
    if (!view.ok()) return view.error();
    watched = watched && (*view)->KeptByNotices();
  }
  walk.view = std::move(*view);
  walk.kept_by_notices = watched;
  return walk;
}

DosResult<Target> PathResolver::Locate(const std::string& path,
                                       PathKind kind) {
  Target t;
  if (const ResolvedFolder* r = recent_.Find(path)) {
    t.drive = r->drive;
    t.parent_host = r->host;
    std::string_view text = *RecentFolders::FolderText(path);
    return FindIn(*r->listing, path.substr(text.size() + 1), std::move(t));
  }
  std::optional<ParsedDosPath> parsed = ParseDosPath(path);
  if (path.empty() || !parsed) return DosError(dos::kPathNotFound);
  if (kind == PathKind::kNamesFile && parsed->trailing_separator &&
      !parsed->names.empty()) {
    return DosError(dos::kPathNotFound);
  }
  t.drive = parsed->drive.value_or(drives_.Current());
  if (!drives_.Has(t.drive)) return DosError(dos::kInvalidDrive);
  const std::vector<std::string> names =
      ResolveNames(*parsed, drives_.CurrentDirectory(t.drive));
  if (names.empty()) {
    DosResult<FolderWalk> root =
        WalkFolders(t.drive, {}, {.caught_up = true});  // by recent_.Find
    if (!root.ok()) return root.error();
    t.is_root = true;
    t.host_path = std::move(root->host);
    return t;
  }
  // The walk's last view is the parent's, checked just now. The notices
  // were taken in by recent_.Find above.
  DosResult<FolderWalk> walk =
      WalkFolders(t.drive, std::span(names).first(names.size() - 1),
                  {.caught_up = true});
  if (!walk.ok()) return walk.error();
  t.parent_host = walk->host;
  // A look-up shared with other threads keeps nothing (the recent folders
  // are changed only with the cache held alone).
  if (walk->kept_by_notices && !cache_.InSharedLookup()) {
    recent_.Remember(path, t.drive, t.parent_host, walk->view,
                     names.size() == 1);
  }
  return FindIn(*walk->view, names.back(), std::move(t));
}

DosResult<SearchFolder> PathResolver::LocateSearchFolder(
    const std::string& pattern, char drive,
    std::span<const std::string> names, bool at_root) {
  if (const ResolvedFolder* r = recent_.Find(pattern)) {
    return SearchFolder{r->host, r->listing, r->at_root};
  }
  // The notices were taken in by recent_.Find above.
  DosResult<FolderWalk> walk =
      WalkFolders(drive, names, {.caught_up = true});
  if (!walk.ok()) return walk.error();
  SearchFolder found{std::move(walk->host), std::move(walk->view), at_root};
  if (walk->kept_by_notices) {
    recent_.Remember(pattern, drive, found.host, found.view, at_root);
  }
  return found;
}

DosResult<std::vector<std::string>> PathResolver::ListedFolderNames(
    char drive, std::span<const std::string> names) {
  DosResult<FolderWalk> walk =
      WalkFolders(drive, names, {.collect_names = true});
  if (!walk.ok()) return walk.error();
  return std::move(walk->names);
}

DosResult<std::string> PathResolver::HostFolderOf(
    char drive, std::span<const std::string> names) {
  DosResult<FolderWalk> walk = WalkFolders(drive, names);
  if (!walk.ok()) return walk.error();
  return std::move(walk->host);
}

DosResult<Target> PathResolver::FindIn(const FolderListing& view,
                                       const std::string& name, Target t) {
  if (IsNulDeviceName(name)) {
    t.is_nul = true;
    return t;
  }
  const ListedEntry* e = view.Find(name);
  if (e == nullptr) return DosError(dos::kFileNotFound);
  t.entry = *e;
  t.host_path = JoinHostPath(t.parent_host, e->host_name);
  t.parent_device = view.FolderStat().st_dev;
  t.parent_inode = view.FolderStat().st_ino;
  return t;
}

}  // namespace dupereap
