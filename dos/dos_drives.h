// The drives as DOS keeps them, on every system: the letters, the current
// drive, each drive's current directory, and DOS's rules over them (GETDIR,
// CHDIR, the start in the process's own directory). Each host layer derives
// its drive table from this one and adds what only it knows: the host
// folder of each letter, in its own form.
//
// A current directory is kept as the DOS names from the drive's root, as
// they were listed when the directory was entered, not as a host path: it
// is walked again through the folders' views whenever it is used, so that
// a folder renamed or replaced since is never entered behind the view's
// back, and a relative path resolves against names, as in DOS.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "dos/dos_result.h"

namespace dupereap {

// The drives a program gives the services: each letter (lower case) with
// the host folder that is its root, in the host's own form: an absolute
// POSIX folder ("/"), or a Windows path in UTF-8 ("C:\", or any folder for
// tests).
using DriveTable = std::map<char, std::string>;

// 'A'..'Z' folded to lower case; anything else as it is.
char LowerDriveLetter(char c);

// CHDIR's host part, which each system supplies: the walk through the
// folders' views.
class FolderWalker {
 public:
  // The names of the folders that `names` leads to from the root of
  // `drive`, each a folder of its parent's view, as the views list them.
  // Path not found for one that is no folder there, drive not ready for a
  // root that went, or the error of a folder that could not be read.
  virtual DosResult<std::vector<std::string>> ListedFolderNames(
      char drive, std::span<const std::string> names) = 0;

 protected:
  ~FolderWalker() = default;
};

// The DOS names, from the root of a drive, of the process's own current
// directory: nothing where it lies elsewhere or has no DOS form; the error
// of a folder on the way that could not be read.
using ProcessDirectoryNames =
    std::function<DosResult<std::optional<std::vector<std::string>>>(char)>;

class DosDriveTable {
 public:
  // The drives `letters` (folded to lower case). The current drive is 'c'
  // if present, else the first; every current directory starts at the root.
  explicit DosDriveTable(const std::vector<char>& letters);

  // The letters, lower case, in order; the current drive (0 for none).
  std::vector<char> Letters() const;
  char Current() const { return current_; }
  bool Has(char letter) const { return directories_.count(letter) != 0; }

  // The current directory of a drive of the table, as DOS names.
  const std::vector<std::string>& CurrentDirectory(char letter) const {
    return directories_.at(letter);
  }
  void SetCurrentDirectory(char letter, std::vector<std::string> names) {
    directories_.at(letter) = std::move(names);
  }

  // The current directory of `drive` (0: the current drive) in full DOS
  // form, or invalid drive.
  DosResult<std::string> GetDir(char drive) const;
  // DOS's CHDIR: enters the folder `path` names, through `walker`, and
  // makes a drive the path names the current drive. Path not found, invalid
  // drive, drive not ready, or the walk's own error.
  [[nodiscard]] std::error_code ChDir(const std::string& path,
                                      FolderWalker& walker);

  // The current drive's current directory becomes the process's own, where
  // `names_of` gives its DOS form; else it stays at the root. A folder on
  // the way that cannot be read leaves it there too; only memory that ran
  // out is returned.
  [[nodiscard]] std::error_code StartInProcessDirectory(
      const ProcessDirectoryNames& names_of);

 private:
  std::map<char, std::vector<std::string>> directories_;  // by letter
  char current_ = 0;
};

}  // namespace dupereap
