#include "dos/posix/erasure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "dos/dos_error.h"
#include "dos/file_identity.h"
#include "dos/posix/descriptor_closers.h"
#include "dos/posix/erasure_steps.h"
#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/host/host_erasure_calls.h"
#include "dos/posix/host_erasure.h"

namespace dupereap {

namespace {

// Read-only is the owner's write bit, refused here also where the system
// would let the unlink through (a superuser, a writable folder).
bool ReadOnly(mode_t mode) { return (mode & S_IWUSR) == 0; }

// A descriptor kept as its file's last one, or none (-1): handed to the
// closers once the file is unlinked, else closed here when it goes.
class LastDescriptor {
 public:
  LastDescriptor(DescriptorClosers& closers, int fd)
      : closers_(closers), fd_(fd) {}
  ~LastDescriptor() { CloseHere(); }
  LastDescriptor(const LastDescriptor&) = delete;
  LastDescriptor& operator=(const LastDescriptor&) = delete;

  bool Kept() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The file is still linked: this close frees nothing, so waits for nothing.
  void CloseHere() {
    if (fd_ >= 0) ErasureSystemCalls().close(fd_);
    fd_ = -1;
  }
  void HandToClosers() {
    if (fd_ >= 0) closers_.Close(fd_);
    fd_ = -1;
  }

 private:
  DescriptorClosers& closers_;
  int fd_;
};

// The file `id`, back under `name` of the folder `dir` after the renames
// of a refused erasure, bears their change time: a reset of its attributes
// made before stays one that can be put back.
void RestampAtName(AttributeResets& resets, int dir, const std::string& name,
                   const FileIdentity& id, const AttributeSnapshot* own_reset) {
  if (own_reset == nullptr) return;
  struct stat back {};
  if (ErasureSystemCalls().fstatat(dir, name.c_str(), &back,
                                   AT_SYMLINK_NOFOLLOW) == 0 &&
      SameHostFileAsStat(id, back)) {
    resets.Restamped(id.device, id.inode, StampNanoseconds(back.st_ctim));
  }
}

// Renews the reserve when it goes: declared before the folder's descriptor,
// it runs after that is closed.
struct RenewAtEnd {
  ReserveDescriptor& reserve;
  ~RenewAtEnd() { reserve.Renew(); }
};

}  // namespace

ReserveDescriptor::~ReserveDescriptor() {
  if (fd_ >= 0) ErasureSystemCalls().close(fd_);
}

bool ReserveDescriptor::Free() {
  if (fd_ < 0) return false;
  ErasureSystemCalls().close(fd_);
  fd_ = -1;
  return true;
}

void ReserveDescriptor::Renew() {
  if (fd_ < 0) {
    fd_ = ErasureSystemCalls().openat(AT_FDCWD, "/dev/null",
                                      O_RDONLY | O_CLOEXEC);
  }
}

DosResult<int> Erasure::OpenFolderOf(const Target& t) {
  DosResult<int> opened =
      OpenListedFolder(t.parent_host, t.parent_device, t.parent_inode);
  if (opened.ok() || errno != EMFILE || !reserve_.Free()) return opened;
  return OpenListedFolder(t.parent_host, t.parent_device, t.parent_inode);
}

std::error_code Erasure::Erase(const std::string& path) {
  DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found.error();
  const Target& t = *found;
  if (t.is_root || t.is_nul || t.entry.IsFolder()) {
    return DosError(dos::kAccessDenied);
  }
  // The look and the unlink through the folder as listed, as for the
  // checked erasure.
  const RenewAtEnd renew{reserve_};
  DosResult<int> opened = OpenFolderOf(t);
  if (!opened.ok()) return opened.error();
  const ErasureDescriptor folder(*opened);
  const char* const name = t.entry.host_name.c_str();
  struct stat st {};
  if (ErasureSystemCalls().fstatat(folder.fd(), name, &st,
                                   AT_SYMLINK_NOFOLLOW) != 0) {
    return DosErrorOfLastErrno(true);
  }
  if (!SameInode(st, t.entry.st) || !S_ISREG(st.st_mode)) {
    return DosError(dos::kFileNotFound);  // replaced since it was listed
  }
  if (ReadOnly(st.st_mode)) return DosError(dos::kAccessDenied);
  if (ErasureSystemCalls().unlinkat(folder.fd(), name, 0) != 0) {
    const std::error_code error = DosErrorOfLastErrno(true);
    // Its view is read again at the next use, reusing what this unlink
    // cannot have changed.
    cache_.Retire(t.parent_host);
    return error;
  }
  const uint64_t before = cache_.Generation();
  cache_.Erased(t.parent_host, t.entry.host_name);
  resolver_.FollowOwnErasure(before, t.parent_host);
  return {};
}

std::error_code Erasure::EraseIfUnchanged(std::shared_mutex& views,
                                          const std::string& path,
                                          const FileIdentity& expected,
                                          const std::string& keep_path,
                                          const FileIdentity& keep) {
  // The look-ups with the views held alone; the host's calls with no lock
  // of the views at all, so that other threads look up and open side by
  // side meanwhile; the views' update held alone again. Only what the
  // caller holds (one erasure at a time) spans the three.
  std::unique_lock<std::shared_mutex> alone(views);
  // Both paths resolved as of the call's start: one catch-up for the two.
  // The looks at the files themselves below are each made afresh.
  std::optional<FolderListingCache::CallScope> call(std::in_place, cache_);
  DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found.error();
  const Target t = *found;
  if (t.is_root || t.is_nul || t.entry.IsFolder()) {
    return DosError(dos::kAccessDenied);
  }
  DosResult<Target> kept_found =
      resolver_.Locate(keep_path, PathKind::kNamesFile);
  if (!kept_found.ok() || kept_found->is_root || kept_found->is_nul) {
    return DosError(dos::kAccessDenied);
  }
  const Target k = *kept_found;
  call.reset();
  const uint64_t mount_epoch = cache_.MountEpoch();
  // The notices of the file's name are set aside from here on (the lock
  // let go below), to be matched with the erasure's own at its end.
  cache_.BeginErasure(t.parent_host, t.entry.host_name);
  alone.unlock();
  // Every way out from here holds the views alone again for the cache's
  // update: `abandon` where the file was not moved aside.
  auto abandon = [&](std::error_code error) {
    alone.lock();
    cache_.AbandonErasure(t.parent_host);
    return error;
  };
  if (SameHostFile(keep, expected) ||
      ShownTwiceByAStackedMount(t.parent_host, expected, k.parent_host,
                                keep)) {
    return abandon(DosError(dos::kAccessDenied));  // one file, both paths
  }

  // Every step from here acts through the file's folder as listed, never
  // through its path again: a folder on the way swapped for a link or
  // another folder meanwhile is not followed.
  const RenewAtEnd renew{reserve_};
  DosResult<int> opened = OpenFolderOf(t);
  if (!opened.ok()) return abandon(opened.error());
  const ErasureDescriptor folder(*opened);
  const int dir = folder.fd();
  const std::string& name = t.entry.host_name;
  DosResult<FreshEntry> now = FreshEntryIn(dir, name.c_str());
  if (!now.ok()) return abandon(now.error());
  const FileIdentity& id = now->identity;
  if (!now->regular || !SameHostFileAsStat(id, t.entry.st)) {
    return abandon(DosError(dos::kFileNotFound));  // replaced since listed
  }
  // The resets change only under the caller's one-erasure-at-a-time hold.
  const AttributeSnapshot* own_reset = resets_.Of(id.device, id.inode);
  if (!UnchangedSince(id, expected, own_reset)) {
    return abandon(DosError(dos::kFileNotFound));  // not the file compared
  }
  if (ReadOnly(now->mode)) return abandon(DosError(dos::kAccessDenied));

  const ErasureSteps steps;  // from the move aside to the end, basket too
  AsideFile aside;
  if (std::error_code error = MoveAsideIn(dir, name, aside)) {
    return abandon(error);
  }
  // The file's last descriptor, kept past the unlink for the closers
  // (dos/posix/descriptor_closers.h); closed here on every refusal. Where
  // one is kept, the look at the moved file is taken of it.
  LastDescriptor last(closers_,
                      basket_ == nullptr
                          ? closers_.OpenLastAt(aside.Dir(dir), aside.Name(),
                                                id.device, mount_epoch)
                          : -1);
  // Puts the file back under its name and refuses; the folder's view is
  // read again at its next use. A file the move back leaves aside is
  // noted, to be told at the run's end.
  auto refuse = [&](std::error_code error) {
    last.CloseHere();
    if (!MoveBackIn(dir, aside)) {
      RestampAtName(resets_, dir, name, id, own_reset);
    } else {
      NoteLeftAside(path, t, aside, id);
    }
    alone.lock();
    cache_.Retire(t.parent_host);
    return error;
  };
  DosResult<FreshEntry> moved =
      last.Kept() ? FreshEntryOfOpen(last.fd())
                  : FreshEntryIn(aside.Dir(dir), aside.Name());
  if (!moved.ok() || !moved->regular ||
      !SameFileAndContent(moved->identity, id)) {
    // swapped in the instant before the move
    return refuse(DosError(dos::kFileNotFound));
  }
  // The file it matched, at its own path, asked afresh: a second view of
  // the moved file is gone with it, or bears the move's change time.
  DosResult<FreshEntry> kept = FreshFileEntryAt(k.host_path);
  if (!kept.ok() || !kept->regular || !(kept->identity == keep)) {
    return refuse(DosError(dos::kAccessDenied));
  }
  // Other links of the file keep the attributes it had before a reset, and
  // so does the file itself in a trash, for its restore.
  if ((moved->links > 1 || basket_ != nullptr) && own_reset != nullptr &&
      RestoreAttributesIn(aside.Dir(dir), aside.Name(), *own_reset)) {
    return refuse(DosError(dos::kAccessDenied));
  }
  if (basket_ != nullptr) {
    return FinishInBasket(alone, path, t, dir, aside, id, own_reset);
  }
  if (std::error_code error = UnlinkAside(dir, aside)) return refuse(error);
  // Unlinked: the blocks go, and the disk's wait for them is made, at the
  // last close, on a closer thread.
  last.HandToClosers();
  if (own_reset != nullptr) resets_.Forget(id.device, id.inode);
  alone.lock();
  if (aside.folder_form) {
    // The folder form's own notices are not among those awaited.
    cache_.Retire(t.parent_host);
    return {};
  }
  const uint64_t before = cache_.Generation();
  cache_.ErasedThrough(t.parent_host, name, aside.temp_name);
  resolver_.FollowOwnErasure(before, t.parent_host);
  return {};
}

void Erasure::NoteLeftAside(const std::string& path, const Target& t,
                            const AsideFile& aside, const FileIdentity& id) {
  const std::lock_guard<std::mutex> lock(left_aside_mutex_);
  left_aside_.push_back(LeftAsideFile{
      path, t.host_path, aside.HostPath(t.parent_host), id.device, id.inode});
}

std::vector<LeftAsideFile> Erasure::LeftAside() const {
  std::vector<LeftAsideFile> still;
  const std::lock_guard<std::mutex> lock(left_aside_mutex_);
  for (const LeftAsideFile& f : left_aside_) {
    // Put back since (a later search of its folder), or gone: not told.
    struct stat st {};
    const HostAt at(f.temp_host_path);
    if (at.Ok() &&
        ErasureSystemCalls().fstatat(at.Dir(), at.Name(), &st,
                                     AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == f.device && st.st_ino == f.inode) {
      still.push_back(f);
    }
  }
  return still;
}

std::error_code Erasure::FinishInBasket(
    std::unique_lock<std::shared_mutex>& alone, const std::string& path,
    const Target& t, int dir, AsideFile& aside, const FileIdentity& id,
    const AttributeSnapshot* own_reset) {
  // The host's calls with the views let go, as in EraseIfUnchanged; each
  // way out takes them alone again for the cache's update.
  auto retire = [&] {
    alone.lock();
    cache_.Retire(t.parent_host);
    return DosError(dos::kAccessDenied);
  };
  // The attributes of before a reset are back on the file (the trash
  // restores it as it was): the reset is over, whatever comes.
  if (own_reset != nullptr) resets_.Forget(id.device, id.inode);
  const std::string& name = t.entry.host_name;
  // The trash records the file's folder and name, so it goes back under
  // its own name first; never over an entry that took the name meanwhile,
  // which leaves it aside, as a refusal whose move back failed does.
  if (MoveBackIn(dir, aside)) {
    NoteLeftAside(path, t, aside, id);
    return retire();
  }
  const bool folder_form = aside.folder_form;
  std::string in_trash;
  // Through the folder's descriptor: the folder checked, never its path.
  if (!basket_->TakeAt(dir, name, t.host_path, in_trash)) {
    // No trash takes it: it stays under its name, not erased.
    return retire();
  }
  // Between the move back and the move into the trash another program may
  // have put its own file under the name: then that file is what went into
  // the trash (where it is not lost), and this erasure did not happen.
  DosResult<FreshEntry> taken = FreshEntryAt(in_trash);
  if (!taken.ok() || !SameHostFile(taken->identity, id)) {
    return retire();
  }
  alone.lock();
  if (folder_form) {
    cache_.Retire(t.parent_host);
    return {};
  }
  const uint64_t before = cache_.Generation();
  cache_.TrashedThrough(t.parent_host, name, aside.temp_name);
  resolver_.FollowOwnErasure(before, t.parent_host);
  return {};
}

std::error_code Erasure::RmDir(const std::string& path) {
  // The folder and every drive's current directory resolved as of the
  // call's start, with one catch-up.
  FolderListingCache::CallScope call(cache_);
  DosResult<Target> found = resolver_.Locate(path, PathKind::kMayNameFolder);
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
  if (t.is_root) {
    struct stat st {};
    const HostAt at(t.host_path);
    if (!at.Ok() || ErasureSystemCalls().fstatat(at.Dir(), at.Name(), &st,
                                                 AT_SYMLINK_NOFOLLOW) != 0) {
      return DosErrorOfLastErrno(false);
    }
    DosResult<bool> current =
        drives_.IsCurrentDirectoryOfAnyDrive(st, resolver_);
    if (!current.ok()) return current.error();
    if (*current) return DosError(dos::kCurrentDirectory);
    return DosError(dos::kAccessDenied);
  }
  // Through the folder that holds it, as listed: a folder on the way
  // swapped for a link or another folder since is never followed, and the
  // folder removed is the one listed there.
  const RenewAtEnd renew{reserve_};
  DosResult<int> opened = OpenFolderOf(t);
  if (!opened.ok()) {
    if (opened.error() == DosError(dos::kFileNotFound)) {
      return DosError(dos::kPathNotFound);
    }
    return opened.error();
  }
  const ErasureDescriptor parent(*opened);
  const char* const name = t.entry.host_name.c_str();
  struct stat st {};
  if (ErasureSystemCalls().fstatat(parent.fd(), name, &st,
                                   AT_SYMLINK_NOFOLLOW) != 0) {
    return DosErrorOfLastErrno(false);
  }
  if (!S_ISDIR(st.st_mode) || !SameInode(st, t.entry.st)) {
    return DosError(dos::kPathNotFound);  // replaced since it was listed
  }
  DosResult<bool> current = drives_.IsCurrentDirectoryOfAnyDrive(st, resolver_);
  if (!current.ok()) return current.error();
  if (*current) return DosError(dos::kCurrentDirectory);
  if (drives_.IsRootOfAnyDrive(st)) return DosError(dos::kAccessDenied);
  const int rc = ErasureSystemCalls().unlinkat(parent.fd(), name, AT_REMOVEDIR);
  const int err = errno;
  cache_.Drop(t.host_path);
  cache_.Drop(t.parent_host);
  if (rc != 0) return DosErrorOfErrno(err, false);
  return {};
}

}  // namespace dupereap
