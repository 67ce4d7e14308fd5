/*
 * Maps drive letters to host folders, changes a drive's current directory and recognises roots and
 * current directories by inode. Folder walks go to a PathResolver: ChDir hands the base class an
 * adapter around it, while the current-directory check calls it directly. The map is filled in the
 * constructor and only read afterwards.
 */
#include "dos/posix/drive_table.h"

#include "dos/posix/path_resolver.h"
#include "dos/posix/view/change_stamps.h"
#include "dos/posix/view/host_at.h"

namespace dupereap {

namespace {

std::vector<char> LettersOf(const DriveTable& table) {
  std::vector<char> letters;
  for (const auto& entry : table) letters.push_back(entry.first);
  return letters;
}

// CHDIR's host part: the walk through the cached views.
class ResolverWalker final : public FolderWalker {
 public:
  explicit ResolverWalker(PathResolver& resolver) : resolver_(resolver) {}

  DosResult<std::vector<std::string>> ListedFolderNames(
      char drive, std::span<const std::string> names) override {
    DosResult<FolderWalk> walk =
        resolver_.WalkFolders(drive, names, {.collect_names = true});
    if (!walk.ok()) return walk.error();
    // Moved out because the walk is local and its names would otherwise be copied.
    return std::move(walk->names);
  }

 private:
  PathResolver& resolver_;
};

}  // namespace

DosDrives::DosDrives(const DriveTable& table)
    : DosDriveTable(LettersOf(table)) {
  for (const auto& [letter, host] : table) {
    std::string root = host;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    roots_[LowerDriveLetter(letter)] = root;
  }
}

bool DosDrives::IsDriveRoot(const std::string& host_folder) const {
  for (const auto& entry : roots_) {
    if (entry.second == host_folder) return true;
  }
  return false;
}

std::error_code DosDrives::ChDir(const std::string& path,
                                 PathResolver& resolver) {
  ResolverWalker walker(resolver);
  // The walker's type selects the base class's ChDir, so this does not call itself; the walker
  // lives only as long as this call.
  return ChDir(path, walker);
}

bool DosDrives::IsRootOfAnyDrive(const struct stat& st) const {
  for (const auto& entry : roots_) {
    struct stat root {};
    const HostAt at(entry.second);
    // Flag 0 follows a symbolic link, so a drive set on a link is compared by the folder the link
    // leads to.
    if (at.Ok() && fstatat(at.Dir(), at.Name(), &root, 0) == 0 &&
        SameInode(root, st)) {
      return true;
    }
  }
  return false;
}

DosResult<bool> DosDrives::IsCurrentDirectoryOfAnyDrive(
    const struct stat& st, PathResolver& resolver) const {
  for (char letter : Letters()) {
    DosResult<FolderWalk> walk =
        resolver.WalkFolders(letter, CurrentDirectory(letter));
    if (!walk.ok()) {
      if (IsOutOfMemory(walk.error())) return walk.error();
      continue;
    }
    struct stat cwd {};
    const HostAt at(walk->host);
    if (at.Ok() && fstatat(at.Dir(), at.Name(), &cwd, 0) == 0 &&
        SameInode(cwd, st)) {
      return true;
    }
  }
  return false;
}

}  // namespace dupereap
