// The drives on POSIX: the DOS drive table (dos/dos_drives.h), each letter
// on its host folder, and what only the host can tell of them: which folder
// is a drive's root or a drive's current directory, by device and inode.
#pragma once

#include <sys/stat.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "dos/dos_drives.h"
#include "dos/posix/dos_result.h"

namespace dupereap {

// The walks through the folders' views that the drives ask of the host
// (the path resolver's, dos/posix/path_resolver.h): CHDIR's, and the one to
// a drive's current directory.
class HostFolderWalker : public FolderWalker {
 public:
  // The host folder that `names` leads to from the root of `drive`, each a
  // folder of its parent's view: the walk's errors as those of
  // ListedFolderNames.
  virtual DosResult<std::string> HostFolderOf(
      char drive, std::span<const std::string> names) = 0;

 protected:
  ~HostFolderWalker() = default;
};

class DosDrives : public DosDriveTable {
 public:
  // Letters folded to lower case, trailing slashes taken off the host
  // folders. The current drive is 'c' if present, else the first; every
  // current directory starts at the root.
  explicit DosDrives(const DriveTable& table);

  // The host folder of a drive of the table.
  const std::string& Root(char letter) const { return roots_.at(letter); }
  // Whether `host_folder` is the host folder of some drive, as text.
  bool IsDriveRoot(const std::string& host_folder) const;

  // Whether the folder whose stat is `st` is the host folder of a drive, or
  // the current directory of one, as the file system tells (device and
  // inode), whatever path led to it. A current directory that cannot be
  // walked to is none, unless memory ran out on the way.
  bool IsRootOfAnyDrive(const struct stat& st) const;
  DosResult<bool> IsCurrentDirectoryOfAnyDrive(const struct stat& st,
                                               HostFolderWalker& walker) const;

 private:
  std::map<char, std::string> roots_;  // by letter, lower case
};

}  // namespace dupereap
