// From host paths to DOS names (the rules of dos/host_path_rules.h): which
// DOS path, if any, names the file at a full Windows path ("C:\Users\me\x",
// as GetFullPathNameW gives it).
//
// The path is taken apart and matched against the drives' own folders,
// ignoring letter case as the system does, the drive whose folder holds it
// most closely winning; below that folder every host name on the way must
// be an entry of its folder's view (matched exactly, or ignoring case where
// only one entry could be meant, since a typed path keeps the user's
// letters), whose DOS name it then takes. Short 8.3 names are first made
// long by the system. A name left out of the view means the path has no
// DOS form; a folder on the way that cannot be read tells nothing of that
// and is an error of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos/dos_result.h"
#include "dos/win32/path_resolver.h"

namespace dupereap::win32 {

class HostPaths {
 public:
  explicit HostPaths(PathResolver& resolver) : resolver_(resolver) {}

  // A drive and the DOS names from its root, or nothing for a host path
  // with no DOS form.
  using DriveNames = std::optional<std::pair<char, std::vector<std::string>>>;

  // The DOS form ("C:\home\user") of `host_path` (UTF-8), or nothing; the
  // error of a folder on the way that could not be read (4, 5, ...).
  DosResult<std::optional<std::string>> DosPathOfHost(
      const std::string& host_path);
  // The drive and DOS names of `host_path`, the last a folder when
  // `folder_only`. With `only_drive`, no other drive is looked at (so that
  // no other volume is asked anything).
  DosResult<DriveNames> NamesOfHost(const std::string& host_path,
                                    bool folder_only, char only_drive = 0);

 private:
  PathResolver& resolver_;
};

}  // namespace dupereap::win32
