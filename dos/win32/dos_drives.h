// The drives on Win32: the DOS drive table (dos/dos_drives.h), each letter
// on its host folder in the "\\?\" form, and whether the views of a drive's
// volume may be kept.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_drives.h"

namespace dupereap::win32 {

class DosDrives : public DosDriveTable {
 public:
  // Letters folded to lower case; each folder in the "\\?\" form. The
  // current drive is 'c' if present, else the first; every current
  // directory starts at the root.
  explicit DosDrives(const dupereap::DriveTable& table);

  // The drive's own host folder ("\\?\C:\", "\\?\C:\tmp\c").
  const std::wstring& Root(char letter) const { return drives_.at(letter).root; }
  // Whether the views of the drive's volume may be served again while the
  // folders' stamps stay (dos/win32/folder_cache.h): asked of the volume
  // once, when it answers.
  bool KeepsViews(char letter);

 private:
  struct Drive {
    std::wstring root;
    std::optional<bool> keeps_views;
  };
  std::map<char, Drive> drives_;
};

}  // namespace dupereap::win32
