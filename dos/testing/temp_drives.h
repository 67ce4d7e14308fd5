// Fresh temporary host folders mapped as DOS drives, for tests, on the
// host's real services: the POSIX ones, or the Win32 ones on Windows.
//
//   TempDrives drives;                        // c: and d:, both empty
//   drives.WriteFile('c', "work/A.TXT", "abc");
//   auto files = drives.MakeServices();       // current drive c:, at c:\ .
//   files->Erase("c:\\work\\A.TXT");
//
// Relative host paths use '/' and UTF-8 names on every system; the host
// paths given back are the system's own ("/tmp/dupereap-drives-x/c/work/A.TXT",
// "C:\users\me\Temp\dupereap-drives-x\c\work\A.TXT"), as the services take
// and tell them. Everything is removed when the object goes away (write bits
// are given back first, so that read-only files and folders go too).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_drives.h"
#include "dos/dos_error.h"
#include "dos/file_services.h"
#ifdef _WIN32
#include "dos/win32/win32_file_services.h"
#else
#include "dos/posix/posix_file_services.h"
#endif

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
#ifdef _WIN32
  std::unique_ptr<FileServices> MakeServices() const;
#else
  std::unique_ptr<FileServices> MakeServices(
      FolderValidation validation = FolderValidation::kChangeNotices) const;
#endif

  // Absolute host path of `relative` below the drive's host folder; the
  // folder itself for an empty `relative`.
  std::string HostPath(char drive, std::string_view relative = "") const;
  // The same as a path of std::filesystem, for fixtures and checks.
  std::filesystem::path FsPath(char drive,
                               std::string_view relative = "") const;
  // Writes `bytes` to the file (created or truncated), making the folders on
  // the way. Returns its host path.
  std::string WriteFile(char drive, std::string_view relative,
                        std::string_view bytes = "");
  // Makes the folder and the folders on the way. Returns its host path.
  std::string MakeFolder(char drive, std::string_view relative);
  // Makes a file of `size` zero bytes that takes (next to) no disk space.
  void WriteSparseFile(char drive, std::string_view relative, int64_t size);
  // Removes the drive's whole host folder, so that the drive is not ready.
  void RemoveDrive(char drive);

 private:
  std::string root_;
  DriveTable table_;
};

// The host's real file services on `table`.
std::unique_ptr<FileServices> MakeHostFileServices(const DriveTable& table);

// A host path (UTF-8) as a path of std::filesystem, and back: the narrow
// strings of std::filesystem are in the ANSI code page on Windows.
std::filesystem::path FsPath(std::string_view host_path);
std::string Utf8Path(const std::filesystem::path& path);
// The same in the form that reaches every name the file system holds: on
// Windows with "\\?\" before it, so that no name is taken for a device
// ("nul") or trimmed; elsewhere the path itself.
std::filesystem::path ExtendedFsPath(std::string_view host_path);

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
