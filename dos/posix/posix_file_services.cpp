// The DOS file services over POSIX: the contract (dos/file_services.h) put
// together from the pieces of this folder, each one concept:
//
//   dos_drives        drives, current drive, current directories
//   path_resolver     DOS paths through the folders' views, which also
//                     walks CHDIR's folders (and keeps recent_folders;
//                     folder_view)
//   directory_search  FindFirst and FindNext
//   open_files        the handles and the reading calls
//   attribute_resets  SetFileAttr and its undoing
//   erasure           Erase, EraseIfUnchanged, RmDir (and host_erasure)
//   descriptor_closers  the last closes of erased files, off the caller's
//                     thread
//   host_paths        host paths to DOS paths
//
// The pieces report failures as DOS errors (dos/dos_result.h). Here, and
// only here, they take the forms the contract gives each call: a
// negated DOS code for the searches and the attribute calls, an IOError
// raised for the rest, and OutOfMemoryError for memory that ran out,
// whatever the call.
//
// The calls on the drives, the current directories and the searches are
// written once for both hosts (dos/dos_front.h), each under the guard this
// front names for it below.
//
// Threads: any call may come from any thread. Two locks:
//
//   views_      (shared) the drives, the folder views and their cache, the
//               recent folders, the searches' settings. The look-ups
//               (OpenRead's, Identify's, SameFile's, HostPathOf's) hold it
//               shared, side by side, and are served from the views kept
//               (FolderListingCache::SharedLookup); one that would change
//               the cache (a folder to read, change notices to take in) is
//               made again holding it alone. Whatever changes the views
//               holds it alone.
//   changes_    the calls that change the disk or the resets: the
//               erasures, RmDir, the attribute resets, and FindFirst, which
//               may put an interrupted erasure's file back (so never while
//               an erasure holds its own file aside). One at a time; taken
//               before views_. The checked erasure lets go of views_ for
//               its host calls (dos/posix/erasure.h), so look-ups are not
//               kept waiting by the disk.
//
// The calls on an open file (FileSize, Eof, BlockRead, IdentifyOpen,
// Close) and on a search under way (FindNext, FindClose) take no lock, so
// that workers read their files side by side; a handle or a search is used
// by one thread at a time. Neither lock is recursive: a call made of others
// (FileExists of FindFirst) holds none itself. The closers keep their own
// lock: AwaitPendingCloses waits outside these.
#include "dos/posix/posix_file_services.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "dos/dos_error.h"
#include "dos/dos_front.h"
#include "dos/posix/attribute_resets.h"
#include "dos/posix/descriptor_closers.h"
#include "dos/posix/directory_search.h"
#include "dos/posix/dos_drives.h"
#include "dos/posix/dos_result.h"
#include "dos/posix/erasure.h"
#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/host_paths.h"
#include "dos/posix/open_files.h"
#include "dos/posix/path_resolver.h"
#include "dos/posix/spare_descriptors.h"
#include "dos/posix/view/folder_listing_cache.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

class PosixFileServices final : public DosFront<PosixFileServices> {
 public:
  PosixFileServices(const DriveTable& table, FolderValidation validation)
      : cache_(validation),
        drives_(table),
        resolver_(drives_, cache_),
        host_paths_(drives_, cache_),
        search_(drives_, cache_, resolver_),
        open_files_(resolver_, closers_),
        resets_(resolver_),
        erasure_(drives_, cache_, resolver_, resets_, closers_) {
    StartInProcessDirectory();
  }

  void SetPutBackLeftovers(bool put_back) override {
    const ChangeLock change(changes_);
    const Lock lock(views_);
    search_.SetPutBackLeftovers(put_back);
  }

  void SetPutBackObserver(
      std::function<void(const PutBackEntry&)> observer) override {
    const Lock lock(views_);
    search_.SetPutBackObserver(std::move(observer));
  }

  void SetPutBackScope(const std::string& dos_folder,
                       bool with_subfolders) override {
    // As a search's settings change: never while one is under way.
    const ChangeLock change(changes_);
    const Lock lock(views_);
    std::optional<std::string> host;  // nowhere, unless a folder is named
    if (!dos_folder.empty()) {
      DosResult<Target> found =
          resolver_.Locate(dos_folder, PathKind::kMayNameFolder);
      if (!found.ok() && IsOutOfMemory(found.error())) {
        throw OutOfMemoryError();
      }
      if (found.ok() && !found->is_nul &&
          (found->is_root || found->entry.IsFolder())) {
        host = found->host_path;
      }
    }
    search_.SetPutBackScope(std::move(host), with_subfolders);
  }

  int SetFileAttr(const std::string& path, int attr) override {
    const ChangeLock change(changes_);
    const Lock lock(views_);
    return NegatedCode(resets_.Set(path, attr));
  }

  void SetWastebasket(Wastebasket* basket) override {
    const ChangeLock change(changes_);
    erasure_.SetWastebasket(basket);
  }
  void AwaitPendingCloses() override { closers_.AwaitAll(); }
  std::optional<int64_t> DescriptorsToSpare() override {
    return SpareDescriptors(static_cast<int64_t>(closers_.MostKept()));
  }
  std::vector<LeftAsideFile> LeftAsideFiles() override {
    return erasure_.LeftAside();  // under the erasure's own lock
  }

  int RevertFileAttr(const std::string& path) override {
    const ChangeLock change(changes_);
    const Lock lock(views_);
    return NegatedCode(resets_.Revert(path));
  }

  FileHandle OpenRead(const std::string& path) override {
    // The look-up under the lock, the system's open outside it: workers
    // opening files side by side wait only for each other's look-ups.
    DosResult<Target> found = LookUp([&] {
      DosResult<Target> target = open_files_.Find(path);
      open_files_.FollowMounts(cache_.MountEpoch());
      return target;
    });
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
    const ChangeLock change(changes_);
    const Lock lock(views_);
    RaiseOnError(erasure_.Erase(path));
  }

  void EraseIfUnchanged(const std::string& path, const FileIdentity& expected,
                        const std::string& keep_path,
                        const FileIdentity& keep) override {
    const ChangeLock change(changes_);  // views_ is the erasure's to take
    RaiseOnError(
        erasure_.EraseIfUnchanged(views_, path, expected, keep_path, keep));
  }

  void RmDir(const std::string& path) override {
    const ChangeLock change(changes_);
    const Lock lock(views_);
    RaiseOnError(erasure_.RmDir(path));
  }

  std::optional<FileIdentity> Identify(const std::string& path) override {
    // The stat of what the look-up found needs no lock.
    return IdentityOfFound(LookUp(
        [&] { return resolver_.Locate(path, PathKind::kNamesFile); }));
  }

  // The identity of the file or folder a look-up found, looked at now.
  static std::optional<FileIdentity> IdentityOfFound(
      const DosResult<Target>& found) {
    if (!found.ok()) {
      if (IsOutOfMemory(found.error())) throw OutOfMemoryError();
      return std::nullopt;
    }
    const Target& t = *found;
    if (t.is_nul) return std::nullopt;
    struct stat st {};
    const HostAt at(t.host_path);
    int rc = at.Ok() ? fstatat(at.Dir(), at.Name(), &st,
                               t.is_root ? 0 : AT_SYMLINK_NOFOLLOW)
                     : -1;
    if (rc != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
      return std::nullopt;
    }
    if (!t.is_root && !SameInode(st, t.entry.st)) return std::nullopt;
    return IdentityOfStat(st);
  }

 protected:
  // SameFile's identities: as the views list them (ListedFile), looked up
  // side by side with other threads' look-ups.
  IdentityPair IdentifyBoth(const std::string& a,
                            const std::string& b) override {
    return LookUp([&] {
      // Both looks up as of one catch-up with the change notices.
      FolderListingCache::CallScope call(cache_);
      std::optional<FileIdentity> x = ListedFile(a);
      std::optional<FileIdentity> y = ListedFile(b);
      return IdentityPair{std::move(x), std::move(y)};
    });
  }

  // The device and inode `path`'s folder view lists for it, or nothing
  // where it names no file or folder of a view. The fresh stat each used
  // to take is dropped: the run asks only before a comparison, whose opens
  // look afresh and refuse a file that is no longer the listed one
  // (OpenFiles::OpenFound), and the checked erasure refuses one file under
  // two paths by its own fresh looks. A pair listed as one file is passed
  // by even where one path has changed since, which only keeps a file.
  std::optional<FileIdentity> ListedFile(const std::string& path) {
    DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
    if (!found.ok()) {
      if (IsOutOfMemory(found.error())) throw OutOfMemoryError();
      return std::nullopt;
    }
    const Target& t = *found;
    if (t.is_nul) return std::nullopt;
    if (t.is_root) return IdentityOfFound(found);  // no entry of a view
    const auto& st = t.entry.st;
    if (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return std::nullopt;
    FileIdentity listed;  // device and inode only: SameFile asks no more
    listed.device = static_cast<uint64_t>(st.st_dev);
    listed.inode = static_cast<uint64_t>(st.st_ino);
    return listed;
  }

 public:
  std::optional<std::string> DosPathOfHost(
      const std::string& host_path) override {
    const Lock lock(views_);
    return ValueOrRaise(host_paths_.DosPathOfHost(host_path));
  }

  std::optional<std::string> HostPathOf(const std::string& dos_path) override {
    DosResult<Target> found = LookUp([&] {
      return resolver_.Locate(dos_path, PathKind::kMayNameFolder);
    });
    if (!found.ok() || found->is_nul) return std::nullopt;
    return found->host_path;
  }

 private:
  // The current drive's current directory: the process's own, where its
  // DOS form can be had; else the drive's root (dos/dos_drives.h).
  void StartInProcessDirectory() {
    RaiseOnError(drives_.StartInProcessDirectory(
        [&](char letter) -> DosResult<DosNames> {
          char cwd[PATH_MAX];
          if (getcwd(cwd, sizeof cwd) == nullptr) return DosNames();
          return host_paths_.NamesOfHost(letter, cwd, true);
        }));
  }

  // `lookup()` holding views_ shared, side by side with other threads';
  // made again holding it alone where it needed the cache alone (or the
  // cache could not serve it shared), its first answer then void.
  template <typename Lookup>
  auto LookUp(Lookup lookup) -> decltype(lookup()) {
    {
      const SharedLock shared(views_);
      if (cache_.ServesShared()) {
        const FolderListingCache::SharedLookup scope(cache_);
        auto answer = lookup();
        if (!scope.Refused()) return answer;
      }
    }
    const Lock alone(views_);
    return lookup();
  }

  using Lock = std::lock_guard<std::shared_mutex>;
  using SharedLock = std::shared_lock<std::shared_mutex>;
  using ChangeLock = std::lock_guard<std::mutex>;
  // What the calls written once in DosFront use (dos/dos_front.h).
  friend class DosFront<PosixFileServices>;
  const DosDrives& drives() const { return drives_; }
  DosDrives& drives() { return drives_; }
  PathResolver& walker() { return resolver_; }
  DirectorySearch& search() { return search_; }
  static std::error_code NextEntry(SearchRec& rec) {
    return DirectorySearch::Next(rec);
  }
  SharedLock LookGuard() const { return SharedLock(views_); }
  std::unique_lock<std::shared_mutex> DrivesGuard() {
    return std::unique_lock<std::shared_mutex>(views_);
  }
  // A search may put an interrupted erasure's file back: never while an
  // erasure holds its own file aside.
  std::pair<std::unique_lock<std::mutex>, std::unique_lock<std::shared_mutex>>
  SearchGuard() {
    return {std::unique_lock<std::mutex>(changes_),
            std::unique_lock<std::shared_mutex>(views_)};
  }
  struct NoGuard {};
  static NoGuard NextGuard() { return {}; }

  mutable std::shared_mutex views_;
  std::mutex changes_;
  FolderListingCache cache_;
  DosDrives drives_;
  PathResolver resolver_;
  HostPaths host_paths_;
  DirectorySearch search_;
  // Before the erasure and the open files, which use it, and so joined
  // after them.
  DescriptorClosers closers_;
  OpenFiles open_files_;
  AttributeResets resets_;
  Erasure erasure_;
};

}  // namespace

DriveTable DefaultDriveTable() { return DriveTable{{'c', "/"}}; }

std::unique_ptr<FileServices> MakePosixFileServices(
    DriveTable drives, FolderValidation validation) {
  return std::make_unique<PosixFileServices>(drives, validation);
}

}  // namespace dupereap
