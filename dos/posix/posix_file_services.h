// The DOS file services over the host's POSIX file system.
#pragma once

#include <memory>
#include <string>

#include "dos/dos_drives.h"
#include "dos/file_services.h"
#include "dos/posix/view/folder_validation.h"

namespace dupereap {

// "c:" on the host root "/".
DriveTable DefaultDriveTable();

// Makes the real services. The current drive starts as 'c' if present (else
// the first drive); its current directory is the host's current directory in
// DOS form, or the drive root where that cannot be expressed.
std::unique_ptr<FileServices> MakePosixFileServices(
    DriveTable drives,
    FolderValidation validation = FolderValidation::kChangeNotices);

}  // namespace dupereap
