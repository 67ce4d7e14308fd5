#include "dos/posix/path_resolver.h"

#include <string_view>
#include <utility>

namespace dupereap {

// This host's steps of the walk (dos/dos_path_walk.h), for one walk: the
// views as the cache serves them, whether every one on the way is kept by
// change notices, and the recent folders kept of a walk that found so.
class PathResolver::WalkSteps {
 public:
  using Path = std::string;
  using View = FolderView;
  using Entry = ListedEntry;

  explicit WalkSteps(PathResolver& resolver) : resolver_(resolver) {}

  const std::string& Root(char drive) const {
    return resolver_.drives_.Root(drive);
  }

  DosResult<FolderView> RootView(char drive) {
    DosResult<FolderView> view =
        ViewOfFolder(resolver_.cache_, resolver_.drives_.Root(drive), true);
    if (view.ok()) kept_by_notices_ = (*view)->KeptByNotices();
    return view;
  }

  // Remembers the identity of the folder it looked in: the last look is
  // the last name's, whose folder the target's steps after a check go
  // through (SetParentIdentity).
  DosResult<const ListedEntry*> Find(char /*drive*/,
                                     const std::string& /*folder*/,
                                     bool /*at_root*/, const FolderView& view,
                                     std::string_view name) {
    searched_device_ = view->FolderStat().st_dev;
    searched_inode_ = view->FolderStat().st_ino;
    return view->Find(name);
  }

  // The target of the walk's last look, with the identity of its folder.
  DosResult<Target> SetParentIdentity(DosResult<Target> found) const {
    if (found.ok() && !found->is_root) {
      found->parent_device = searched_device_;
      found->parent_inode = searched_inode_;
    }
    return found;
  }

  DosResult<FolderView> ViewOfEntry(char /*drive*/, const std::string& folder,
                                    const ListedEntry& entry) {
    const EntryStat listed_as = entry.st;  // `entry` goes with its view
    DosResult<FolderView> view =
        ViewOfFolder(resolver_.cache_, folder, false, &listed_as);
    if (view.ok()) {
      kept_by_notices_ = kept_by_notices_ && (*view)->KeptByNotices();
    }
    return view;
  }

  static std::string Join(const std::string& folder, const ListedEntry& e) {
    return JoinHostPath(folder, e.host_name);
  }

  void Reached(const std::string& path, char drive, const std::string& folder,
               const FolderView& view, bool at_root) {
    // A look-up shared with other threads keeps nothing (the recent folders
    // are changed only with the cache held alone).
    if (kept_by_notices_ && !resolver_.cache_.InSharedLookup()) {
      resolver_.recent_.Remember(path, drive, folder, view, at_root);
    }
  }

  bool KeptByNotices() const { return kept_by_notices_; }

 private:
  PathResolver& resolver_;
  bool kept_by_notices_ = false;
  uint64_t searched_device_ = 0;
  uint64_t searched_inode_ = 0;
};

DosResult<FolderWalk> PathResolver::WalkFolders(
    char drive, std::span<const std::string> names, WalkOptions options) {
  if (!options.caught_up) cache_.CatchUp();
  WalkSteps steps(*this);
  DosResult<DosFolderWalkOf<WalkSteps>> walk =
      WalkDosFolders(steps, drive, names, options.collect_names);
  if (!walk.ok()) return walk.error();
  return FolderWalk{std::move(walk->host), std::move(walk->view),
                    steps.KeptByNotices(), std::move(walk->names)};
}

DosResult<Target> PathResolver::Locate(const std::string& path,
                                       PathKind kind) {
  WalkSteps steps(*this);
  if (const ResolvedFolder* r = recent_.Find(path)) {
    Target t;
    t.drive = r->drive;
    t.parent_host = r->host;
    const std::string_view text = *RecentFolders::FolderText(path);
    return steps.SetParentIdentity(FindLastName(
        steps, r->listing, r->at_root,
        std::string_view(path).substr(text.size() + 1), std::move(t)));
  }
  // The walk needs no catch-up of its own: recent_.Find took in the
  // notices.
  return steps.SetParentIdentity(LocateDosPath(steps, drives_, path, kind));
}

DosResult<SearchFolder> PathResolver::LocateSearchFolder(
    const std::string& pattern, char drive,
    std::span<const std::string> names, bool at_root) {
  // A hit answers from what was remembered for the pattern; `drive`, `names` and `at_root` are
  // then not consulted.
  if (const ResolvedFolder* r = recent_.Find(pattern)) {
    return SearchFolder{r->host, r->listing, r->at_root};
  }
  // The notices were taken in by recent_.Find above.
  DosResult<FolderWalk> walk =
      WalkFolders(drive, names, {.caught_up = true});
  if (!walk.ok()) return walk.error();
  SearchFolder found{std::move(walk->host), std::move(walk->view), at_root};
  // Unlike Locate, this does not ask whether a shared look-up is under way, so the caller must
  // hold the cache alone.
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

}  // namespace dupereap
