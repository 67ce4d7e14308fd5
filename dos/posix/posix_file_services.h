// The DOS file services over the host's POSIX file system.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "dos/file_services.h"

namespace dupereap {

// Drive letter (lower case) -> absolute host folder.
using DriveTable = std::map<char, std::string>;

// "c:" on the host root "/".
DriveTable DefaultDriveTable();

// How the services know that a folder they listed is unchanged.
enum class FolderValidation {
  // The kernel's change notices where it gives them, else the stamps.
  kChangeNotices,
  // The folder's stamps, looked at whenever a path passes through it.
  kStamps,
};

// Makes the real services. The current drive starts as 'c' if present (else
// the first drive); its current directory is the host's current directory in
// DOS form, or the drive root where that cannot be expressed.
std::unique_ptr<FileServices> MakePosixFileServices(
    DriveTable drives,
    FolderValidation validation = FolderValidation::kChangeNotices);

}  // namespace dupereap
