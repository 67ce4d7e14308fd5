/*
 * Detects Wine by an export of ntdll, and the hiding of dot files by making one and reading its
 * attributes back. The other two functions ask UnderWine first, so outside Wine no probe file is
 * made and attributes pass unchanged.
 */
#include "dos/testing/under_wine.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

#include "dos/file_services.h"

namespace dupereap::testing {

bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr &&
         GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

bool WineHidesDotFiles() {
#ifdef _WIN32
  if (!UnderWine()) return false;
  // Probed once per process and then kept; a probe that cannot be made counts as hiding.
  static const bool hides = [] {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) return true;
    const std::wstring probe = std::wstring(folder, n) + L".dupereap-probe-" +
                               std::to_wstring(GetCurrentProcessId());
    const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    CloseHandle(h);
    const DWORD attributes = GetFileAttributesW(probe.c_str());
    DeleteFileW(probe.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  }();
  return hides;
#else
  return false;
#endif
}

int AsSet(int attr) {
  if (attr < 0 || !UnderWine()) return attr;
  // A file loses only faArchive, so its faReadOnly is still compared; a folder loses both.
  return attr & ((attr & faDirectory) ? ~(faArchive | faReadOnly) : ~faArchive);
}

}  // namespace dupereap::testing
