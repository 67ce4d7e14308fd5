// The drives as DOS keeps them: each letter's host folder, the current
// drive, and each drive's current directory.
//
// A current directory is kept as the DOS names from the drive's root, as
// they were listed when the directory was entered, not as a host path: it
// is walked again through the folders' views whenever it is used, so that
// a folder renamed or replaced since is never entered behind the view's
// back, and a relative path resolves against names, as in DOS.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "dos/posix/dos_result.h"
#include "dos/posix/posix_file_services.h"

namespace dupereap {

class PathResolver;

class DosDrives {
 public:
  // Letters folded to lower case, trailing slashes taken off the host
  // folders. The current drive is 'c' if present, else the first; every
  // current directory starts at the root.
  explicit DosDrives(const DriveTable& table);

  // The letters, lower case, in order; the current drive (0 for none).
  std::vector<char> Letters() const;
  char Current() const { return current_; }
  bool Has(char letter) const { return drives_.count(letter) != 0; }

  // The host folder of a drive of the table.
  const std::string& Root(char letter) const { return drives_.at(letter).root; }
  // Whether `host_folder` is the host folder of some drive, as text.
  bool IsDriveRoot(const std::string& host_folder) const;

  // The current directory of a drive of the table, as DOS names.
  const std::vector<std::string>& CurrentDirectory(char letter) const {
    return drives_.at(letter).cwd;
  }
  void SetCurrentDirectory(char letter, std::vector<std::string> names) {
    drives_.at(letter).cwd = std::move(names);
  }

  // The current directory of `drive` (0: the current drive) in full DOS
  // form, or invalid drive.
  DosResult<std::string> GetDir(char drive) const;
  // DOS's CHDIR: enters the folder `path` names, and makes a drive the path
  // names the current drive. Path not found, invalid drive, drive not ready.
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
  struct Drive {
    std::string root;              // host folder
    std::vector<std::string> cwd;  // DOS names from the root, as listed
  };
  std::map<char, Drive> drives_;
  char current_ = 0;
};

}  // namespace dupereap
