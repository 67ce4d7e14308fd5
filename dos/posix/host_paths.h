// From host paths to DOS names: which DOS path, if any, names the file at an
// absolute host path.
//
// The rules are those of dos/host_path_rules.h: the host path is taken
// apart lexically and matched against the drives' host folders as the host
// resolves them (realpath), the drive whose folder holds it most closely
// winning; below that folder every host name on the way must be an entry
// of its folder's view, whose DOS name it then takes. A name left out of
// the view means the path has no DOS form; a folder on the way that cannot
// be read tells nothing of that, and is an error of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/posix/dos_drives.h"
#include "dos/posix/dos_result.h"
#include "dos/posix/view/folder_listing_cache.h"

namespace dupereap {

// DOS names from a drive's root, or nothing when the host path has no DOS
// form.
using DosNames = std::optional<std::vector<std::string>>;

class HostPaths {
 public:
  HostPaths(const DosDrives& drives, FolderListingCache& cache)
      : drives_(drives), cache_(cache) {}

  // The DOS names of the host path `host` on drive `letter`; the last must
  // be a folder when `folder_only`. The error of a folder on the way that
  // could not be read.
  DosResult<DosNames> NamesOfHost(char letter, const std::string& host,
                                  bool folder_only);
  // The DOS form of the absolute host path `host_path` ("C:\home\user"), on
  // the drive that holds it most closely.
  DosResult<std::optional<std::string>> DosPathOfHost(
      const std::string& host_path);

 private:
  // A drive's host folder as names, as the host resolves it.
  std::function<std::optional<std::vector<std::string>>(char)>
  CanonicalRootOf() const;
  DosResult<DosNames> NamesBelowRoot(char letter,
                                     const std::vector<std::string>& host_names,
                                     bool folder_only);

  const DosDrives& drives_;
  FolderListingCache& cache_;
};

}  // namespace dupereap
