// The drives on POSIX: the DOS drive table (dos/dos_drives.h), each letter
// on its host folder, and what only the host can tell of them: which folder
// is a drive's root or a drive's current directory, by device and inode.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "dos/dos_drives.h"
#include "dos/posix/dos_result.h"
#include "dos/posix/posix_file_services.h"

namespace dupereap {

class PathResolver;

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

  using DosDriveTable::ChDir;
  // DOS's CHDIR, its folders walked by `resolver`.
  [[nodiscard]] std::error_code ChDir(const std::string& path,
                                      PathResolver& resolver);

  // Whether the folder whose stat is `st` is the host folder of a drive, or
  // the current directory of one, as the file system tells (device and
  // inode), whatever path led to it. A current directory that cannot be
  // walked to is none, unless memory ran out on the way.
  bool IsRootOfAnyDrive(const struct stat& st) const;
  DosResult<bool> IsCurrentDirectoryOfAnyDrive(const struct stat& st,
                                               PathResolver& resolver) const;

 private:
  std::map<char, std::string> roots_;  // by letter, lower case
};

}  // namespace dupereap
