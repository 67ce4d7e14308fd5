#include "dos/win32/dos_drives.h"

#include <windows.h>

#include "dos/win32/host_files.h"
#include "dos/win32/wide_text.h"

namespace dupereap::win32 {

namespace {

// A folder of the table as the system makes it absolute ("." and ".."
// taken off, a relative one made full); a "\\?\" one as it stands.
std::wstring FullPath(const std::wstring& folder) {
  if (folder.rfind(L"\\\\?\\", 0) == 0) return folder;
  DWORD n = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  if (n == 0) return folder;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(folder.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return folder;
  full.resize(n);
  return full;
}

std::vector<char> LettersOf(const dupereap::DriveTable& table) {
  std::vector<char> letters;
  for (const auto& entry : table) letters.push_back(entry.first);
  return letters;
}

}  // namespace

DosDrives::DosDrives(const dupereap::DriveTable& table)
    : DosDriveTable(LettersOf(table)) {
  for (const auto& [letter, host] : table) {
    // A folder that is no UTF-8 text names no folder: its drive is one
    // that is never ready.
    const std::wstring wide = WideOfUtf8(host).value_or(L"\\\\?\\<>");
    drives_[LowerDriveLetter(letter)] =
        Drive{ExtendedPathOf(FullPath(wide)), {}};
  }
}

bool DosDrives::KeepsViews(char letter) {
  Drive& d = drives_.at(letter);
  if (d.keeps_views) return *d.keeps_views;
  wchar_t volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(d.root.c_str(), volume, MAX_PATH + 1)) return false;
  const UINT type = GetDriveTypeW(volume);
  wchar_t file_system[MAX_PATH + 1];
  if (!GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr,
                             file_system, MAX_PATH + 1)) {
    return false;  // asked again when the volume answers
  }
  const std::wstring fs = file_system;
  d.keeps_views = (type == DRIVE_FIXED || type == DRIVE_RAMDISK) &&
                  (fs == L"NTFS" || fs == L"ReFS");
  return *d.keeps_views;
}

}  // namespace dupereap::win32
