// Temporary drives on Windows: under GetTempPathW (on Wine, a folder of its
// C: drive), on the Win32 services.
#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <stdexcept>

#include "dos/testing/temp_drives.h"
#include "dos/testing/temp_root.h"

namespace dupereap::testing {

namespace {

std::wstring LongForm(const std::wstring& path) {
  const DWORD n = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (n == 0) return path;
  std::wstring long_path(n, L'\0');
  const DWORD m = GetLongPathNameW(path.c_str(), long_path.data(), n);
  if (m == 0 || m >= n) return path;
  long_path.resize(m);
  return long_path;
}

// Removes `extended` (a "\\?\" path) and what it holds: the read-only
// attribute cleared first, a link (a reparse point) removed as itself.
// Written on the Win32 calls, as std::filesystem here reaches neither paths
// past MAX_PATH nor names that are devices ("nul").
void RemoveExtended(const std::wstring& extended) {
  const DWORD attributes = GetFileAttributesW(extended.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(extended.c_str(),
                       attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(extended.c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((extended + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
          RemoveExtended(extended + L"\\" + name);
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  RemoveDirectoryW(extended.c_str());
}

}  // namespace

void RemoveTree(const std::string& host_path) {
  RemoveExtended(ExtendedFsPath(host_path).wstring());
}

std::string NewTempRoot() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
  std::wstring temp = LongForm(std::wstring(buffer, n));
  if (!temp.empty() && temp.back() != L'\\') temp += L'\\';
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::wstring folder = temp + L"dupereap-drives-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(GetTickCount()) + L"-" +
                                std::to_wstring(serial++);
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      return Utf8Path(std::filesystem::path(folder));
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

void ResizeSparse(const std::filesystem::path& path, int64_t size) {
  const HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open");
  DWORD returned = 0;
  // A file system without sparse files still takes the size.
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned,
                  nullptr);
  LARGE_INTEGER end;
  end.QuadPart = size;
  const bool sized =
      SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  if (!sized) throw std::runtime_error("cannot resize");
}

std::unique_ptr<FileServices> TempDrives::MakeServices() const {
  return MakeWin32FileServices(table_);
}

std::unique_ptr<FileServices> MakeHostFileServices(const DriveTable& table) {
  return MakeWin32FileServices(table);
}

}  // namespace dupereap::testing
