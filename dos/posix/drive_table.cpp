#include "dos/posix/drive_table.h"

#include <optional>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/posix/path_resolver.h"
#include "dos/view/change_stamps.h"
#include "dos/view/host_at.h"

namespace dupereap {

namespace {

char LowerDrive(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

DosDrives::DosDrives(const DriveTable& table) {
  for (const auto& [letter, host] : table) {
    std::string root = host;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    drives_[LowerDrive(letter)] = Drive{root, {}};
  }
  if (drives_.count('c')) {
    current_ = 'c';
  } else if (!drives_.empty()) {
    current_ = drives_.begin()->first;
  }
}

std::vector<char> DosDrives::Letters() const {
  std::vector<char> letters;
  for (const auto& entry : drives_) letters.push_back(entry.first);
  return letters;
}

bool DosDrives::IsDriveRoot(const std::string& host_folder) const {
  for (const auto& entry : drives_) {
    if (entry.second.root == host_folder) return true;
  }
  return false;
}

DosResult<std::string> DosDrives::GetDir(char drive) const {
  const char letter = drive == 0 ? current_ : LowerDrive(drive);
  auto it = drives_.find(letter);
  if (it == drives_.end()) return DosError(dos::kInvalidDrive);
  return DosPathText(letter, it->second.cwd);
}

std::error_code DosDrives::ChDir(const std::string& path,
                                 PathResolver& resolver) {
  std::optional<ParsedDosPath> parsed = ParseDosPath(path);
  if (path.empty() || !parsed) return DosError(dos::kPathNotFound);
  const char letter = parsed->drive.value_or(current_);
  if (!Has(letter)) return DosError(dos::kInvalidDrive);
  const std::vector<std::string> names =
      ResolveNames(*parsed, CurrentDirectory(letter));
  DosResult<FolderWalk> walk =
      resolver.WalkFolders(letter, names, {.collect_names = true});
  if (!walk.ok()) return walk.error();
  SetCurrentDirectory(letter, std::move(walk->names));
  if (parsed->drive) current_ = letter;
  return {};
}

bool DosDrives::IsRootOfAnyDrive(const struct stat& st) const {
  for (const auto& entry : drives_) {
    struct stat root {};
    const HostAt at(entry.second.root);
    if (at.Ok() && fstatat(at.Dir(), at.Name(), &root, 0) == 0 &&
        SameInode(root, st)) {
      return true;
    }
  }
  return false;
}

DosResult<bool> DosDrives::IsCurrentDirectoryOfAnyDrive(
    const struct stat& st, PathResolver& resolver) const {
  for (const auto& [letter, drive] : drives_) {
    DosResult<FolderWalk> walk = resolver.WalkFolders(letter, drive.cwd);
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
