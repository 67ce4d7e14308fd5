// Placeholder until the Win32 services are written.
#include "dos/win32/win32_file_services.h"

#include <windows.h>

#include "dos/dos_error.h"

namespace dupereap {

DriveTable SystemDriveTable() {
  DriveTable table;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (mask & (1u << i)) {
      table[static_cast<char>('a' + i)] =
          std::string(1, static_cast<char>('A' + i)) + ":\\";
    }
  }
  return table;
}

std::unique_ptr<FileServices> MakeWin32FileServices(DriveTable) {
  throw IOError(dos::kHostOther);
}

}  // namespace dupereap
