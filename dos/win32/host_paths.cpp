/*
 * Turns a host path into a drive letter and the DOS names below that drive's folder. The path goes
 * through one fixed order: checked for being absolute, put in extended form, its short names made
 * long, then split into components. The drive is picked by comparing those components with each
 * drive's folder, and the rest are looked up one by one, each in the view of the folder reached so
 * far. An empty result says the path has no DOS form, while an error says that a folder could not
 * be read.
 */
#include "dos/win32/host_paths.h"

#include <windows.h>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/host_path_rules.h"
#include "dos/win32/host_files.h"
#include "dos/win32/wide_text.h"
#include "dos/win32/win32_errors.h"

namespace dupereap::win32 {

namespace {

// The components of a "\\?\" path after its prefix ("C:", "a", "b";
// "UNC", "server", "share", ...), lexically (dos/host_path_rules.h).
std::optional<std::vector<std::wstring>> Components(const std::wstring& p) {
  return HostPathNames<wchar_t>(p, L'\\', 4);  // past "\\?\"
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
  // The ordinal comparison depends on no locale, so the same two names match alike for every user.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool Absolute(const std::wstring& p) {
  // "C:a" and "\a" are refused, as both hang on the process's current folder or drive.
  return (p.size() >= 3 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/')) ||
         (p.size() >= 2 && (p[0] == L'\\' || p[0] == L'/') &&
          (p[1] == L'\\' || p[1] == L'/'));
}

// The path with its short names made long, where the system can.
std::wstring LongForm(const std::wstring& extended) {
  // The first call gives the size with the terminating null, the second the length without it: for
  // "\\?\C:\a", 9 and then 8. So a second result of 9 or more means the name grew in between, and
  // the path is kept as it came.
  DWORD n = GetLongPathNameW(extended.c_str(), nullptr, 0);
  if (n == 0) return extended;
  std::wstring out(n, L'\0');
  n = GetLongPathNameW(extended.c_str(), out.data(), n);
  if (n == 0 || n >= out.size()) return extended;
  out.resize(n);
  return out;
}

}  // namespace

DosResult<HostPaths::DriveNames> HostPaths::NamesOfHost(
    const std::string& host_path, bool folder_only, char only_drive) {
  std::optional<std::wstring> wide = WideOfUtf8(host_path);
  if (!wide || !Absolute(*wide)) return DriveNames();
  std::optional<std::vector<std::wstring>> parts =
      Components(LongForm(ExtendedPathOf(*wide)));
  if (!parts) return DriveNames();
  DosDrives& drives = resolver_.Drives();
  const std::vector<char> letters =
      only_drive != 0 ? std::vector<char>{only_drive} : drives.Letters();
  std::optional<std::pair<char, size_t>> drive = ClosestDrive(
      letters, *parts,
      [&](char letter) -> std::optional<std::vector<std::wstring>> {
        if (!drives.Has(letter)) return std::nullopt;
        return Components(drives.Root(letter));
      },
      EqualIgnoringCase);
  if (!drive) return DriveNames();
  const auto [best, best_len] = *drive;
  std::vector<std::string> names;
  DosResult<FolderView> root = resolver_.RootView(best);
  if (!root.ok()) {
    if (root.error() == DosError(dos::kNotReady)) return DriveNames();
    return root.error();
  }
  FolderView view = std::move(*root);
  std::wstring host = drives.Root(best);
  // With a drive at "\\?\C:\data" and the path "\\?\C:\data\a\b", the walk starts at index 2 and
  // looks up "a", then "b". The drive's own folder leaves nothing to walk and gives an empty list
  // of names.
  for (size_t i = best_len; i < parts->size(); ++i) {
    DosResult<const ViewEntry*> found =
        resolver_.FindHostEntry(best, host, i == best_len, view, (*parts)[i]);
    if (!found.ok()) return found.error();
    const ViewEntry* e = *found;
    const bool last = i + 1 == parts->size();
    if (!EntryOnTheWay(e != nullptr, e != nullptr && e->IsFolder(), last,
                       folder_only)) {
      return DriveNames();
    }
    names.push_back(e->dos_name);
    if (last) break;
    // `e` points into the listing `view` holds, so its host name must be used before `view` is
    // replaced below.
    host = JoinHostPath(host, e->host_name);
    FolderView next;
    const DWORD listing =
        resolver_.Cache().Get(host, false, drives.KeepsViews(best), next);
    if (listing == ERROR_FILE_NOT_FOUND || listing == ERROR_PATH_NOT_FOUND ||
        listing == ERROR_DIRECTORY) {
      return DriveNames();  // went meanwhile: no DOS form
    }
    if (listing != 0) return DosErrorOfWin32(listing, false);
    view = std::move(next);
  }
  return DriveNames(std::make_pair(best, std::move(names)));
}

DosResult<std::optional<std::string>> HostPaths::DosPathOfHost(
    const std::string& host_path) {
  DosResult<DriveNames> names = NamesOfHost(host_path, false);
  if (!names.ok()) return names.error();
  if (!*names) return std::optional<std::string>();
  return std::optional<std::string>(DosPathText((*names)->first, (*names)->second));
}

}  // namespace dupereap::win32
