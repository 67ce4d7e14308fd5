#include "dos/posix/dos_drives.h"

#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/host_at.h"

namespace dupereap {

namespace {

std::vector<char> LettersOf(const DriveTable& table) {
  std::vector<char> letters;
  for (const auto& entry : table) letters.push_back(entry.first);
  return letters;
}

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

bool DosDrives::IsRootOfAnyDrive(const struct stat& st) const {
  for (const auto& entry : roots_) {
    struct stat root {};
    const HostAt at(entry.second);
    if (at.Ok() && fstatat(at.Dir(), at.Name(), &root, 0) == 0 &&
        SameInode(root, st)) {
      return true;
    }
  }
  return false;
}

DosResult<bool> DosDrives::IsCurrentDirectoryOfAnyDrive(
    const struct stat& st, HostFolderWalker& walker) const {
  for (char letter : Letters()) {
    DosResult<std::string> host =
        walker.HostFolderOf(letter, CurrentDirectory(letter));
    if (!host.ok()) {
      // Running out of memory says nothing about the folder, so it ends the search instead of
      // counting as no match.
      if (IsOutOfMemory(host.error())) return host.error();
      continue;
    }
    struct stat cwd {};
    const HostAt at(*host);
    if (at.Ok() && fstatat(at.Dir(), at.Name(), &cwd, 0) == 0 &&
        SameInode(cwd, st)) {
      return true;
    }
  }
  return false;
}

}  // namespace dupereap
