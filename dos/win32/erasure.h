// What this layer lets go, and on which terms: the erasure of a file, the
// erasure of a file only while it is the file that was compared, and the
// removal of a folder.
//
// The checked erasure works through one handle of the file that goes, so
// that the file checked is the file erased:
//
//  1. The file is opened by its resolved path, the entry itself (no
//     reparse point followed), for deletion, sharing reads and deletion
//     but not writing: while it is checked and erased nobody can hold it
//     open for writing, and if somebody does, the open fails (a sharing
//     violation) and the file stays.
//  2. Through that handle it must be the file compared, unchanged (volume,
//     file index, size, write time, change time; a change of the change
//     time by this layer's own SetFileAttr excepted).
//  3. The file it matched is looked at afresh by its own path: the very
//     file compared, and not the same volume and index as the one going.
//  4. The file is marked for deletion (a read-only one is refused first,
//     as Erase refuses it).
//  5. While it is marked and not yet gone, the kept file is looked at once
//     more: a second view of the file being deleted (the same file through
//     another path that volume serials and indexes cannot tell, as a
//     network share of a local folder) now refuses every open as
//     delete-pending, or is gone. Then the mark is taken back and the
//     erasure refused.
//  6. Only then is the handle closed, which deletes the file.
//
// Every refusal leaves the file at its path. The mark uses POSIX
// semantics where the system has them (the name goes when the handle is
// closed, even while others still read the file), else the classic
// deletion, whose name stays until the last reader closes.
//
// A wastebasket has no place here: the Recycle Bin tells no path of what
// it took, which step 6 would need to prove it took the right file. While
// one is set, the checked erasure refuses (5) and every file stays.
#pragma once

#include <string>
#include <system_error>

#include "dos/file_services.h"
#include "dos/win32/attribute_resets.h"
#include "dos/win32/path_resolver.h"

namespace dupereap::win32 {

class Erasure {
 public:
  Erasure(PathResolver& resolver, AttributeResets& resets)
      : resolver_(resolver), resets_(resets) {}

  // Access denied for a read-only file, a folder, a root or the NUL
  // device; file not found for one missing or replaced since it was
  // listed; the walk's errors and the system's.
  [[nodiscard]] std::error_code Erase(const std::string& path);
  // dos/file_services.h: file not found when `path` is no longer the file
  // `expected`, access denied when `keep` went or changed with it, and the
  // errors of Erase.
  [[nodiscard]] std::error_code EraseIfUnchanged(const std::string& path,
                                                 const FileIdentity& expected,
                                                 const std::string& keep_path,
                                                 const FileIdentity& keep);
  void SetWastebasket(Wastebasket* basket) { basket_ = basket; }
  // Path not found for a folder missing or a file, 16 for the current
  // directory of any drive, access denied for a drive's own folder or one
  // not empty.
  [[nodiscard]] std::error_code RmDir(const std::string& path);

 private:
  PathResolver& resolver_;
  AttributeResets& resets_;
  Wastebasket* basket_ = nullptr;
};

}  // namespace dupereap::win32
