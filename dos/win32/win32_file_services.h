// The DOS file services over the Windows file system, through the Win32
// wide-character calls.
#pragma once

#include <memory>
#include <string>

#include "dos/dos_drives.h"
#include "dos/file_services.h"

namespace dupereap {

// The system's drives: every letter GetLogicalDrives names, on its own root
// ('c' -> "C:\").
DriveTable SystemDriveTable();

// Makes the real services on `drives`. The current drive starts as 'c' if
// present (else the first drive); its current directory is the process's
// current directory in DOS form where it lies on that drive and can be
// expressed, else the drive root.
std::unique_ptr<FileServices> MakeWin32FileServices(
    DriveTable drives = SystemDriveTable());

}  // namespace dupereap
