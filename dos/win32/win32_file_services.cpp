// The DOS file services over Win32: the contract (dos/file_services.h) put
// together from the pieces of this folder, each one concept:
//
//   dos_drives        drives, current drive, current directories
//   folder_listing    a folder's DOS view, read with FindFirstFileExW
//   folder_cache      views kept while their folders' stamps stay
//   path_resolver     DOS paths through the views
//   directory_search  FindFirst and FindNext
//   open_files        the handles and the reading calls
//   attribute_resets  SetFileAttr and its undoing
//   erasure           Erase, EraseIfUnchanged, RmDir
//   host_paths        host paths to DOS paths
//
// The pieces report failures as DOS errors (dos/dos_result.h), as on
// POSIX. Here, and only here, they take the forms the contract gives each
// call, by the same functions as the POSIX front's: a negated DOS code for
// the searches and the attribute calls, an IOError raised for the rest,
// and OutOfMemoryError for memory that ran out, whatever the call.
//
// The calls on the drives, the current directories and the searches are
// written once for both hosts (dos/dos_front.h), each under this front's
// one lock.
//
// Threads: one lock guards the drives, the views and their cache, the
// searches, the resets and the erasures. The calls on an open file take no
// lock (dos/win32/open_files.h), and the system's open of a file found, as
// the identity of one, is made outside it: workers opening files side by
// side wait only for each other's look-ups. The lock is recursive: some
// calls are made of others (FindFirst of FindClose).
#include "dos/win32/win32_file_services.h"

#include <windows.h>

#include <mutex>
#include <utility>

#include "dos/dos_error.h"
#include "dos/dos_front.h"
#include "dos/dos_path.h"
#include "dos/dos_result.h"
#include "dos/win32/attribute_resets.h"
#include "dos/win32/directory_search.h"
#include "dos/win32/dos_drives.h"
#include "dos/win32/erasure.h"
#include "dos/win32/folder_cache.h"
#include "dos/win32/host_files.h"
#include "dos/win32/host_paths.h"
#include "dos/win32/open_files.h"
#include "dos/win32/path_resolver.h"
#include "dos/win32/wide_text.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

using win32::AttributeResets;
using win32::DirectorySearch;
using win32::Erasure;
using win32::FactsOfHandle;
using win32::FolderCache;
using win32::HandleFacts;
using win32::HostPaths;
using win32::OpenFiles;
using win32::OpenToQuery;
using win32::OwnedHandle;
using win32::PathResolver;
using win32::Target;
using win32::Utf8OfWide;

class Win32FileServices final : public DosFront<Win32FileServices> {
 public:
  explicit Win32FileServices(const dupereap::DriveTable& table)
      : drives_(table),
        resolver_(drives_, cache_),
        search_(resolver_),
        resets_(resolver_),
        erasure_(resolver_, resets_),
        host_paths_(resolver_) {
    StartInProcessDirectory();
  }

  int SetFileAttr(const std::string& path, int attr) override {
    const Lock lock(state_);
    return NegatedCode(resets_.Set(path, attr));
  }

  void SetWastebasket(Wastebasket* basket) override {
    const Lock lock(state_);
    erasure_.SetWastebasket(basket);
  }

  // The erasure closes its delete-pending handle itself, on the caller's
  // thread (win32-view.md): no close is ever left pending.
  void AwaitPendingCloses() override {}

  int RevertFileAttr(const std::string& path) override {
    const Lock lock(state_);
    return NegatedCode(resets_.Revert(path));
  }

  FileHandle OpenRead(const std::string& path) override {
    // The look-up under the lock, the system's open outside it.
    DosResult<Target> found = [&] {
      const Lock lock(state_);
      return OpenFiles::Find(resolver_, path);
    }();
    if (!found.ok()) RaiseDosError(found.error());
    return ValueOrRaise(open_files_.OpenFound(*found));
  }

  FileIdentity IdentifyOpen(FileHandle h) override {
    return ValueOrRaise(open_files_.IdentifyOpen(h));
  }
  int64_t NanosecondsUntilSettled(FileHandle h,
                                  const FileIdentity& identity) override {
    return ValueOrRaise(open_files_.NanosecondsUntilSettled(h, identity));
  }
  int64_t FileSize(FileHandle h) override {
    return ValueOrRaise(open_files_.FileSize(h));
  }
  bool Eof(FileHandle h) override { return ValueOrRaise(open_files_.Eof(h)); }
  size_t BlockRead(FileHandle h, void* buffer, size_t count) override {
    return ValueOrRaise(open_files_.BlockRead(h, buffer, count));
  }
  void Close(FileHandle h) override { RaiseOnError(open_files_.Close(h)); }

  void Erase(const std::string& path) override {
    const Lock lock(state_);
    RaiseOnError(erasure_.Erase(path));
  }

  void EraseIfUnchanged(const std::string& path, const FileIdentity& expected,
                        const std::string& keep_path,
                        const FileIdentity& keep) override {
    const Lock lock(state_);
    RaiseOnError(erasure_.EraseIfUnchanged(path, expected, keep_path, keep));
  }

  void RmDir(const std::string& path) override {
    const Lock lock(state_);
    RaiseOnError(erasure_.RmDir(path));
  }

  std::optional<FileIdentity> Identify(const std::string& path) override {
    const DosResult<Target> found = [&] {
      const Lock lock(state_);
      return resolver_.Locate(path, PathKind::kNamesFile);
    }();
    if (!found.ok()) {
      if (IsOutOfMemory(found.error())) throw OutOfMemoryError();
      return std::nullopt;
    }
    const Target& t = *found;
    if (t.is_nul) return std::nullopt;
    OwnedHandle h = OpenToQuery(t.host_path, t.is_root);
    HandleFacts facts;
    if (!h.ok() || !FactsOfHandle(h.get(), facts)) return std::nullopt;
    const bool folder = facts.attributes & FILE_ATTRIBUTE_DIRECTORY;
    if ((facts.attributes & FILE_ATTRIBUTE_DEVICE) ||
        (!t.is_root && ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                        folder != t.entry.IsFolder()))) {
      return std::nullopt;  // replaced since it was listed
    }
    return facts.identity;
  }

  std::optional<std::string> DosPathOfHost(
      const std::string& host_path) override {
    const Lock lock(state_);
    return ValueOrRaise(host_paths_.DosPathOfHost(host_path));
  }

  std::optional<std::string> HostPathOf(const std::string& dos_path) override {
    const DosResult<Target> found = [&] {
      const Lock lock(state_);
      return resolver_.Locate(dos_path, PathKind::kMayNameFolder);
    }();
    if (!found.ok()) {
      if (IsOutOfMemory(found.error())) throw OutOfMemoryError();
      return std::nullopt;
    }
    const Target& t = *found;
    if (t.is_nul) return std::nullopt;
    // The extended form is the layer's own: a reader knows "C:\x" and
    // "\\server\share\x".
    std::wstring path = t.host_path;
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      path = L"\\" + path.substr(7);
    } else if (path.rfind(L"\\\\?\\", 0) == 0) {
      path = path.substr(4);
    }
    return Utf8OfWide(path);
  }

 private:
  // The current drive's current directory: the process's own, where it
  // lies on that drive and has a DOS form; else the drive's root
  // (dos/dos_drives.h).
  void StartInProcessDirectory() {
    using Names = std::optional<std::vector<std::string>>;
    RaiseOnError(drives_.StartInProcessDirectory(
        [&](char letter) -> DosResult<Names> {
          DWORD n = GetCurrentDirectoryW(0, nullptr);
          if (n == 0) return Names();
          std::wstring cwd(n, L'\0');
          n = GetCurrentDirectoryW(n, cwd.data());
          if (n == 0 || n >= cwd.size()) return Names();
          cwd.resize(n);
          std::optional<std::string> utf8 = Utf8OfWide(cwd);
          if (!utf8) return Names();
          DosResult<HostPaths::DriveNames> names =
              host_paths_.NamesOfHost(*utf8, true, letter);
          if (!names.ok()) return names.error();
          if (!*names || (*names)->first != letter) return Names();
          return Names(std::move((*names)->second));
        }));
  }

  // What the calls written once in DosFront use (dos/dos_front.h): the one
  // lock for each of them.
  friend class DosFront<Win32FileServices>;
  using Guard = std::unique_lock<std::recursive_mutex>;
  const win32::DosDrives& drives() const { return drives_; }
  win32::DosDrives& drives() { return drives_; }
  PathResolver& walker() { return resolver_; }
  DirectorySearch& search() { return search_; }
  static std::error_code NextEntry(SearchRec& rec) {
    return DirectorySearch::Next(rec);
  }
  Guard LookGuard() const { return Guard(state_); }
  Guard DrivesGuard() { return Guard(state_); }
  Guard SearchGuard() { return Guard(state_); }
  Guard NextGuard() { return Guard(state_); }

  using Lock = std::lock_guard<std::recursive_mutex>;
  mutable std::recursive_mutex state_;
  FolderCache cache_;
  win32::DosDrives drives_;
  PathResolver resolver_;
  DirectorySearch search_;
  OpenFiles open_files_;
  AttributeResets resets_;
  Erasure erasure_;
  HostPaths host_paths_;
};

}  // namespace

DriveTable SystemDriveTable() {
  DriveTable table;
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (mask & (1u << i)) {
      table[static_cast<char>('a' + i)] =
          std::string(1, static_cast<char>('A' + i)) + ":\\";
    }
  }
  return table;
}

std::unique_ptr<FileServices> MakeWin32FileServices(DriveTable drives) {
  return std::make_unique<Win32FileServices>(drives);
}

}  // namespace dupereap
