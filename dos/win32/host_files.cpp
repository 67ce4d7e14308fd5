/*
 * Turns Windows paths into the extended form and back for display, and reads identity, times and
 * attributes through a handle. A query opens the entry first and then asks the handle, so the
 * facts belong to one file even if the path is renamed meanwhile. File times become nanoseconds
 * since 1970 on the way.
 */
#include "dos/win32/host_files.h"

#include "dos/win32/wide_text.h"

namespace dupereap::win32 {

namespace {

// 100 ns ticks from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochHundreds = 116444736000000000ULL;

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::wstring ExtendedPathOf(std::wstring_view windows_path) {
  std::wstring path(windows_path);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  std::wstring out;
  // Tested before the plain double backslash, which these prefixes also begin with; otherwise
  // "\\?\C:\a" would be taken for a server named "?".
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) {
    out = L"\\\\?\\" + path.substr(4);
  } else if (StartsWith(path, L"\\\\")) {
    out = L"\\\\?\\UNC\\" + path.substr(2);
  } else {
    out = L"\\\\?\\" + path;
  }
  // "\\?\C:\" keeps its separator: "\\?\C:" would be the drive's device.
  while (out.size() > 7 && out.back() == L'\\') out.pop_back();
  if (out.size() == 6 && out[5] == L':') out += L'\\';
  return out;
}

std::wstring JoinHostPath(const std::wstring& folder, std::wstring_view name) {
  std::wstring path = folder;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += name;
  return path;
}

std::string DisplayPathOf(const std::wstring& extended_path) {
  std::wstring_view p = extended_path;
  std::wstring plain;
  // The longer prefix goes first: cutting only four characters from "\\?\UNC\srv\s" would show
  // "UNC\srv\s".
  if (StartsWith(p, L"\\\\?\\UNC\\")) {
    plain = L"\\\\" + std::wstring(p.substr(8));
  } else if (StartsWith(p, L"\\\\?\\")) {
    plain = std::wstring(p.substr(4));
  } else {
    plain = std::wstring(p);
  }
  return Utf8ForDisplay(plain);
}

// The epoch is subtracted before scaling, because a present-day count times 100 would not fit in
// int64_t. One second past the epoch, 116444736010000000, leaves 10000000 and gives 1000000000.
int64_t NanosecondsOfFileTime(uint64_t hundreds_since_1601) {
  return (static_cast<int64_t>(hundreds_since_1601) -
          static_cast<int64_t>(kUnixEpochHundreds)) *
         100;
}

uint64_t HundredsOf(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

uint64_t HundredsOf(const LARGE_INTEGER& t) {
  return static_cast<uint64_t>(t.QuadPart);
}

bool FactsOfHandle(HANDLE h, HandleFacts& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  FILE_BASIC_INFO basic{};
  // A second query is needed because the first structure has no change time. `out` is untouched
  // unless both succeed.
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  out.identity.device = info.dwVolumeSerialNumber;
  out.identity.inode =
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out.identity.size = static_cast<int64_t>(
      (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) out.identity.size = 0;
  out.identity.mtime_ns =
      NanosecondsOfFileTime(HundredsOf(basic.LastWriteTime));
  out.identity.ctime_ns = NanosecondsOfFileTime(HundredsOf(basic.ChangeTime));
  out.attributes = info.dwFileAttributes;
  out.links = info.nNumberOfLinks;
  return true;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. On failure the handle is not
// ok() and GetLastError tells why.
OwnedHandle OpenToQuery(const std::wstring& path, bool follow) {
  return OwnedHandle(CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
      nullptr));
}

}  // namespace dupereap::win32
