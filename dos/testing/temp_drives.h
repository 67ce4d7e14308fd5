// Fresh temporary host folders mapped as DOS drives, for tests.
//
//   TempDrives drives;                        // c: and d:, both empty
//   drives.WriteFile('c', "work/A.TXT", "abc");
//   auto files = drives.MakeServices();       // current drive c:, at c:\ .
//   files->Erase("c:\\work\\A.TXT");
//
// Relative host paths use '/' and UTF-8 names. Everything is removed when the
// object goes away (write bits are given back first, so that read-only
// folders go too).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/posix/posix_file_services.h"

namespace dupereap::testing {

class TempDrives {
 public:
  // One empty host folder for each letter of `letters` (lower case).
  explicit TempDrives(std::string_view letters = "cd");
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  // The drive table: each letter on its own host folder.
  const DriveTable& Table() const { return table_; }
  // Real file services on the table, current drive the first letter at its
  // root (the process's own current directory lies outside the drives).
  std::unique_ptr<FileServices> MakeServices(
      FolderValidation validation = FolderValidation::kChangeNotices) const;

  // Absolute host path of `relative` below the drive's host folder; the
  // folder itself for an empty `relative`.
  std::string HostPath(char drive, std::string_view relative = "") const;
  // Writes `bytes` to the file (created or truncated), making the folders on
  // the way. Returns its host path.
  std::string WriteFile(char drive, std::string_view relative,
                        std::string_view bytes = "");
  // Makes the folder and the folders on the way. Returns its host path.
  std::string MakeFolder(char drive, std::string_view relative);
  // Removes the drive's whole host folder, so that the drive is not ready.
  void RemoveDrive(char drive);

 private:
  std::string root_;
  DriveTable table_;
};

// The names a search finds, in order (FindFirst, FindNext, FindClose).
std::vector<std::string> SearchNames(FileServices& files,
                                     const std::string& pattern, int attr);

// Every byte of the file at DOS `path`, read through `files`: opened, read
// until a read brings nothing, closed. Raises the services' IOError.
std::string ReadAllThrough(FileServices& files, const std::string& path);

// The DOS code of the IOError that `f` raises, or 0 when it raises none.
template <typename F>
int IOErrorCodeOf(F&& f) {
  try {
    f();
  } catch (const IOError& e) {
    return e.Code();
  }
  return 0;
}

}  // namespace dupereap::testing
