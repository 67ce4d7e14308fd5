// The drives as DOS keeps them: each letter's host folder, the current
// drive, and each drive's current directory (as DOS names from the root,
// walked again through the views whenever used, as the POSIX layer keeps
// them: a folder renamed or replaced since is never entered behind the
// view's back).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/win32/win32_file_services.h"

namespace dupereap::win32 {

class DriveTable {
 public:
  // Letters folded to lower case; each folder in the "\\?\" form. The
  // current drive is 'c' if present, else the first; every current
  // directory starts at the root.
  explicit DriveTable(const dupereap::DriveTable& table);

  std::vector<char> Letters() const;
  char Current() const { return current_; }
  void SetCurrent(char letter) { current_ = letter; }
  bool Has(char letter) const { return drives_.count(letter) != 0; }

  // The drive's own host folder ("\\?\C:\", "\\?\C:\tmp\c").
  const std::wstring& Root(char letter) const { return drives_.at(letter).root; }
  // Whether the views of the drive's volume may be served again while the
  // folders' stamps stay (dos/win32/folder_cache.h): asked of the volume
  // once, when it answers.
  bool KeepsViews(char letter);

  const std::vector<std::string>& CurrentDirectory(char letter) const {
    return drives_.at(letter).cwd;
  }
  void SetCurrentDirectory(char letter, std::vector<std::string> names) {
    drives_.at(letter).cwd = std::move(names);
  }
  // The current directory of `drive` (0: the current one) in full DOS form;
  // IOError 15 for a drive not in the table.
  std::string GetDir(char drive) const;

 private:
  struct Drive {
    std::wstring root;
    std::vector<std::string> cwd;
    std::optional<bool> keeps_views;
  };
  std::map<char, Drive> drives_;
  char current_ = 0;
};

char LowerDrive(char c);

}  // namespace dupereap::win32
