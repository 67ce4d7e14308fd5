#include "dos/win32/erasure.h"

#include <windows.h>

#include <optional>

#include "dos/dos_error.h"
#include "dos/file_identity.h"
#include "dos/win32/erasure_steps.h"
#include "dos/win32/host_files.h"
#include "dos/win32/win32_errors.h"

namespace dupereap::win32 {

namespace {

// The extended deletion mark of Windows 10 1709 and later, spelt out here
// so that the program is built for older systems too, where the call
// refuses it and the classic mark is used.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDoNotDelete = 0x0;
constexpr DWORD kDelete = 0x1;
constexpr DWORD kPosixSemantics = 0x2;
struct DispositionInfoEx {
  DWORD Flags;
};

bool ReadOnly(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool PlainFile(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                        FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Opens the entry at `path` itself for deletion; nobody may write it
// while the handle is open.
OwnedHandle OpenToDelete(const std::wstring& path) {
  return OwnedHandle(CreateFileW(
      path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Marks the file of `h` for deletion at the handle's close (`on`), or
// takes the mark back. 0 or the Win32 error.
DWORD MarkForDeletion(HANDLE h, bool on) {
  DispositionInfoEx ex{on ? kDelete | kPosixSemantics : kDoNotDelete};
  if (SetFileInformationByHandle(h, kDispositionInfoEx, &ex, sizeof ex)) {
    return 0;
  }
  const DWORD error = GetLastError();
  // Systems before Windows 10 1709, and file systems without POSIX
  // deletion, know only the classic mark.
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED) {
    return error;
  }
  FILE_DISPOSITION_INFO classic{};
  classic.DeleteFile = on ? TRUE : FALSE;
  if (SetFileInformationByHandle(h, FileDispositionInfo, &classic,
                                 sizeof classic)) {
    return 0;
  }
  return GetLastError();
}

// The identity of the entry at `path` now, asked of the file system by a
// handle of its own; false when it cannot be opened (gone, or refusing
// every open as a file being deleted) or is no plain file.
bool PlainFileNow(const std::wstring& path, HandleFacts& facts) {
  OwnedHandle h = OpenToQuery(path, false);
  return h.ok() && FactsOfHandle(h.get(), facts) &&
         PlainFile(facts.attributes);
}

// The stamps of the folder holding `t` now, when they can be looked at.
std::optional<FolderStamp> StampOfFolderOf(PathResolver& resolver,
                                           const Target& t) {
  FolderStamp stamp;
  const bool at_root = t.parent_host == resolver.Drives().Root(t.drive);
  if (ReadFolderStamp(t.parent_host, at_root, stamp) != 0) return std::nullopt;
  return stamp;
}

// The erasure of `t` is over: its folder's view goes on without it when
// the stamps `before` (looked at just before the handle's close) are the
// view's and the close moved them, else it is read again at its next use.
void TellOwnErasure(PathResolver& resolver, const Target& t,
                    const std::optional<FolderStamp>& before) {
  const std::optional<FolderStamp> after = StampOfFolderOf(resolver, t);
  if (before && after) {
    resolver.Cache().TakeOwnErasure(t.parent_host, t.entry.host_name, *before,
                                    *after);
  } else {
    resolver.Cache().Retire(t.parent_host);
  }
}

}  // namespace

std::error_code Erasure::Erase(const std::string& path) {
  const DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found.error();
  const Target& t = *found;
  if (t.is_root || t.is_nul || t.entry.IsFolder()) {
    return DosError(dos::kAccessDenied);
  }
  OwnedHandle h(CreateFileW(
      t.host_path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
      nullptr));
  if (!h.ok()) return DosErrorOfLastWin32(true);
  HandleFacts facts;
  if (!FactsOfHandle(h.get(), facts)) return DosErrorOfLastWin32(true);
  if (!PlainFile(facts.attributes)) return DosError(dos::kFileNotFound);
  if (ReadOnly(facts.attributes)) return DosError(dos::kAccessDenied);
  const DWORD error = MarkForDeletion(h.get(), true);
  if (error != 0) return DosErrorOfWin32(error, true);
  const std::optional<FolderStamp> before = StampOfFolderOf(resolver_, t);
  h.Reset();
  resets_.Forget(facts.identity.device, facts.identity.inode);
  TellOwnErasure(resolver_, t, before);
  return {};
}

std::error_code Erasure::EraseIfUnchanged(const std::string& path,
                                          const FileIdentity& expected,
                                          const std::string& keep_path,
                                          const FileIdentity& keep) {
  const DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found.error();
  const Target& t = *found;
  if (t.is_root || t.is_nul || t.entry.IsFolder()) {
    return DosError(dos::kAccessDenied);
  }
  if (basket_ != nullptr) return DosError(dos::kAccessDenied);
  const DosResult<Target> kept_found =
      resolver_.Locate(keep_path, PathKind::kNamesFile);
  if (!kept_found.ok()) {
    if (IsOutOfMemory(kept_found.error())) return kept_found.error();
    return DosError(dos::kAccessDenied);
  }
  const Target& k = *kept_found;
  if (k.is_root || k.is_nul) return DosError(dos::kAccessDenied);
  if (SameHostFile(keep, expected)) {
    return DosError(dos::kAccessDenied);  // one file under both paths
  }

  const ErasureSteps steps;  // to the handle's close, which may delete
  OwnedHandle h = OpenToDelete(t.host_path);
  if (!h.ok()) return DosErrorOfLastWin32(true);
  HandleFacts now;
  if (!FactsOfHandle(h.get(), now)) return DosErrorOfLastWin32(true);
  if (!PlainFile(now.attributes)) return DosError(dos::kFileNotFound);
  const FileIdentity& id = now.identity;
  const AttributeSnapshot* own_reset = resets_.Of(id.device, id.inode);
  if (!UnchangedSince(id, expected, own_reset)) {
    return DosError(dos::kFileNotFound);  // not the file compared
  }
  if (ReadOnly(now.attributes)) return DosError(dos::kAccessDenied);

  HandleFacts kept;
  if (!PlainFileNow(k.host_path, kept) || !(kept.identity == keep) ||
      SameHostFile(kept.identity, id)) {
    return DosError(dos::kAccessDenied);
  }
  if (const DWORD error = MarkForDeletion(h.get(), true)) {
    return DosErrorOfWin32(error, true);
  }
  // From here on a refusal takes the mark back before the handle closes.
  auto refuse = [&](int code) {
    MarkForDeletion(h.get(), false);
    h.Reset();
    resolver_.Cache().Retire(t.parent_host);
    return DosError(code);
  };
  // Other links of the file keep the attributes it had before the reset:
  // they are the file's own, not its name's.
  if (own_reset != nullptr && now.links > 1) {
    FILE_BASIC_INFO basic{};  // zero times: left as they are
    basic.FileAttributes = AttributesToSet(now.attributes, own_reset->attributes);
    if (!SetFileInformationByHandle(h.get(), FileBasicInfo, &basic,
                                    sizeof basic)) {
      return refuse(dos::kAccessDenied);
    }
  }
  HandleFacts kept_again;
  if (!PlainFileNow(k.host_path, kept_again) ||
      !(kept_again.identity == keep)) {
    return refuse(dos::kAccessDenied);  // the kept file goes with this one
  }
  const std::optional<FolderStamp> before = StampOfFolderOf(resolver_, t);
  h.Reset();  // the file goes
  resets_.Forget(id.device, id.inode);
  TellOwnErasure(resolver_, t, before);
  return {};
}

std::error_code Erasure::RmDir(const std::string& path) {
  const DosResult<Target> found =
      resolver_.Locate(path, PathKind::kMayNameFolder);
  if (!found.ok()) {
    // The missing last name of a folder's path is a missing path to DOS.
    if (found.error() == DosError(dos::kFileNotFound)) {
      return DosError(dos::kPathNotFound);
    }
    return found.error();
  }
  const Target& t = *found;
  if (t.is_nul || (!t.is_root && !t.entry.IsFolder())) {
    return DosError(dos::kPathNotFound);
  }
  HandleFacts folder;
  {
    OwnedHandle h = OpenToQuery(t.host_path, t.is_root);
    if (!h.ok() || !FactsOfHandle(h.get(), folder)) {
      return DosErrorOfLastWin32(false);
    }
  }
  auto same_folder = [&](const std::wstring& host, bool follow) {
    HandleFacts other;
    OwnedHandle h = OpenToQuery(host, follow);
    return h.ok() && FactsOfHandle(h.get(), other) &&
           SameHostFile(other.identity, folder.identity);
  };
  DosDrives& drives = resolver_.Drives();
  for (char letter : drives.Letters()) {
    const DosResult<FolderWalk> walk =
        resolver_.WalkFolders(letter, drives.CurrentDirectory(letter));
    if (!walk.ok()) {
      if (IsOutOfMemory(walk.error())) return walk.error();
      continue;  // a current directory that cannot be walked to is none
    }
    if (same_folder(walk->host, walk->host == drives.Root(letter))) {
      return DosError(dos::kCurrentDirectory);
    }
  }
  if (t.is_root) return DosError(dos::kAccessDenied);
  for (char letter : drives.Letters()) {
    if (same_folder(drives.Root(letter), true)) {
      return DosError(dos::kAccessDenied);
    }
  }
  const BOOL removed = RemoveDirectoryW(t.host_path.c_str());
  const DWORD error = GetLastError();
  resolver_.Cache().Drop(t.host_path);
  resolver_.Cache().Retire(t.parent_host);
  if (!removed) return DosErrorOfWin32(error, false);
  return {};
}

}  // namespace dupereap::win32
