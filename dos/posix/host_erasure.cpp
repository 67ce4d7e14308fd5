#include "dos/posix/host_erasure.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>

#include "dos/dos_error.h"
#include "dos/file_identity.h"
#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/erasure_temp_name.h"
#include "dos/posix/host/file_system_kind.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/host/host_erasure_calls.h"
#include "dos/posix/host_xattr.h"
#include "dos/posix/view/folder_listing_cache.h"

namespace dupereap {

namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr int kTempNameTries = 16;

int64_t Nanoseconds(const struct statx_timestamp& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileIdentity IdentityOf(const struct statx& x) {
  FileIdentity id;
  id.device = makedev(x.stx_dev_major, x.stx_dev_minor);
  id.inode = x.stx_ino;
  id.size = static_cast<int64_t>(x.stx_size);
  id.mtime_ns = Nanoseconds(x.stx_mtime);
  id.ctime_ns = Nanoseconds(x.stx_ctime);
  return id;
}

// What a fresh look tells of an entry.
FreshEntry EntryOf(const struct statx& x) {
  FreshEntry entry;
  entry.identity = IdentityOf(x);
  entry.regular = S_ISREG(x.stx_mode);
  entry.links = x.stx_nlink;
  entry.mode = x.stx_mode;
  return entry;
}

constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_NLINK |
                             STATX_INO | STATX_SIZE | STATX_MTIME |
                             STATX_CTIME;

// A tag no other temporary name of this process had lately: 64 random bits.
uint64_t TempTag() {
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}() ^
                                static_cast<uint64_t>(getpid())};
  std::lock_guard<std::mutex> lock(mutex);
  return random();
}

}  // namespace

// renameat2's own guarantee where the file system has it; elsewhere (some
// FUSE file systems refuse the flag) a look first, which leaves only the
// instant between the two calls open to a name that is random to begin
// with. The errno stays an errno: MoveAsideIn tries another name on EEXIST.
int RenameNoReplaceAt(int from_dir, const char* from, int to_dir,
                      const char* to) {
  if (ErasureSystemCalls().renameat2(from_dir, from, to_dir, to,
                                     RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  struct stat st {};
  if (ErasureSystemCalls().fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return EEXIST;
  }
  if (errno != ENOENT) return errno;
  return ErasureSystemCalls().renameat(from_dir, from, to_dir, to) == 0 ? 0
                                                                        : errno;
}

namespace {

// RenameNoReplaceAt of two host paths of any length.
int RenameNoReplace(const std::string& from, const std::string& to) {
  const HostAt from_at(from);
  const HostAt to_at(to);
  if (!from_at.Ok() || !to_at.Ok()) return errno;
  return RenameNoReplaceAt(from_at.Dir(), from_at.Name(), to_at.Dir(),
                           to_at.Name());
}

bool OnStackedFileSystem(const std::string& folder) {
  const std::optional<FileSystemKind> kind =
      FileSystemKindAt(folder, O_DIRECTORY);
  return !kind || kind->stacked;  // cannot tell: assume
}

}  // namespace

bool ShownTwiceByAStackedMount(const std::string& folder_a,
                               const FileIdentity& a,
                               const std::string& folder_b,
                               const FileIdentity& b) {
  if (!SameInodeAndContentOnOtherDevices(a, b)) return false;
  return OnStackedFileSystem(folder_a) || OnStackedFileSystem(folder_b);
}

DosResult<FreshEntry> FreshEntryAt(const std::string& host_path) {
  struct statx x {};
  const HostAt at(host_path);
  if (!at.Ok() ||
      ErasureSystemCalls().statx(at.Dir(), at.Name(),
                                 AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                                 kWanted, &x) != 0) {
    return DosErrorOfLastErrno(true);
  }
  return EntryOf(x);
}

DosResult<FreshEntry> FreshFileEntryAt(const std::string& host_path) {
  DosResult<FreshEntry> entry = FreshEntryAt(host_path);
  if (!entry.ok() || !entry->regular) return entry;
  const std::optional<FileSystemKind> kind = FileSystemKindAt(host_path);
  if (!kind) return DosErrorOfLastErrno(true);
  if (!kind->fuse) return entry;
  // A FUSE daemon may answer a stat from a cache of its own, which the
  // kernel's AT_STATX_FORCE_SYNC does not reach (sshfs keeps stats for 20 s
  // by default, so a file changed or gone on the server still looks as it
  // was). An open goes to the file itself (sshfs asks the server, and
  // renews its cache), so the open file's stat is the fresh one. Only a
  // regular file is opened, never following a link nor waiting.
  const HostAt at(host_path);
  if (!at.Ok()) return DosErrorOfLastErrno(true);
  const int fd = ErasureSystemCalls().openat(
      at.Dir(), at.Name(),
      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosErrorOfLastErrno(true);
  struct statx x {};
  const bool looked =
      ErasureSystemCalls().statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC,
                                 kWanted, &x) == 0;
  const int err = errno;
  ErasureSystemCalls().close(fd);
  if (!looked) return DosErrorOfErrno(err, true);
  return EntryOf(x);
}

DosResult<FreshEntry> FreshEntryOfOpen(int fd) {
  struct statx x {};
  if (ErasureSystemCalls().statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC,
                                 kWanted, &x) != 0) {
    return DosErrorOfLastErrno(true);
  }
  return EntryOf(x);
}

DosResult<FileIdentity> FreshIdentityOfOpen(int fd) {
  struct statx x {};
  if (ErasureSystemCalls().statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC,
                                 kWanted, &x) != 0) {
    return DosErrorOfLastErrno(true);
  }
  return IdentityOf(x);
}

std::optional<AttributeSnapshot> TakeAttributeSnapshot(
    const std::string& host_path, const struct stat& st) {
  AttributeSnapshot s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.ctime_before_ns = StampNanoseconds(st.st_ctim);
  s.mode = st.st_mode & 07777;
  char value[256];
  const ssize_t n =
      GetHostXattr(host_path, kDosAttribName, value, sizeof value);
  if (n >= 0) {
    s.dos_attrib.emplace(value, static_cast<size_t>(n));
  } else if (errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP) {
    return std::nullopt;
  }
  return s;
}

std::error_code RestoreAttributes(const std::string& host_path,
                                  const AttributeSnapshot& snapshot) {
  // The attribute first: setting a user attribute takes write permission,
  // which putting back a read-only mode takes away.
  int rc = 0;
  if (snapshot.dos_attrib) {
    rc = SetHostXattr(host_path, kDosAttribName, snapshot.dos_attrib->data(),
                      snapshot.dos_attrib->size(), 0);
  } else {
    rc = RemoveHostXattr(host_path, kDosAttribName);
    if (rc != 0 && (errno == ENODATA || errno == ENOTSUP ||
                    errno == EOPNOTSUPP)) {
      rc = 0;
    }
  }
  if (rc != 0) return DosErrorOfLastErrno(true);
  const HostAt at(host_path);
  if (!at.Ok() || ErasureSystemCalls().fchmodat(at.Dir(), at.Name(),
                                                snapshot.mode, 0) != 0) {
    return DosErrorOfLastErrno(true);
  }
  return {};
}

ErasureDescriptor::~ErasureDescriptor() { Reset(-1); }

void ErasureDescriptor::Reset(int fd) {
  if (fd_ >= 0) ErasureSystemCalls().close(fd_);
  fd_ = fd;
}

DosResult<int> OpenListedFolder(const std::string& host_folder, uint64_t device,
                                uint64_t inode) {
  const HostAt at(host_folder);
  if (!at.Ok()) return DosErrorOfLastErrno(false);
  // (errno is left as the open's, for a caller that has a descriptor to
  // spare on EMFILE.)
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  int fd =
      ErasureSystemCalls().openat(at.Dir(), at.Name(), kFlags | O_NOFOLLOW);
  if (fd < 0 && (errno == ENOTDIR || errno == ELOOP)) {
    // A link: followed only to the very folder listed, as a drive's own
    // folder may be one (its view lists what the link leads to).
    fd = ErasureSystemCalls().openat(at.Dir(), at.Name(), kFlags);
  }
  if (fd < 0) {
    const int err = errno;
    if (err == ENOTDIR || err == ELOOP) return DosError(dos::kFileNotFound);
    std::error_code error = DosErrorOfErrno(err, false);
    errno = err;
    return error;
  }
  ErasureDescriptor opened(fd);
  struct stat st {};
  if (ErasureSystemCalls().fstatat(fd, "", &st, AT_EMPTY_PATH) != 0) {
    return DosErrorOfLastErrno(false);
  }
  if (!S_ISDIR(st.st_mode) || st.st_dev != device || st.st_ino != inode) {
    return DosError(dos::kFileNotFound);  // another folder than the listed
  }
  return opened.Release();
}

DosResult<FreshEntry> FreshEntryIn(int dir, const char* name) {
  struct statx x {};
  if (ErasureSystemCalls().statx(dir, name,
                                 AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                                 kWanted, &x) != 0) {
    return DosErrorOfLastErrno(true);
  }
  return EntryOf(x);
}

std::error_code RestoreAttributesIn(int dir, const std::string& name,
                                    const AttributeSnapshot& snapshot) {
  // Through the folder's descriptor: /proc/self/fd/N is that folder itself,
  // never a look-up of its path again, and the name's link is not followed.
  return RestoreAttributes(PathOfDescriptor(dir) + "/" + name, snapshot);
}

std::string AsideFile::HostPath(const std::string& folder) const {
  const std::string temp = JoinHostPath(folder, temp_name);
  return InFolder() ? JoinHostPath(temp, own_name) : temp;
}

std::error_code MoveAsideIn(int dir, const std::string& host_name,
                            AsideFile& aside) {
  int err = EEXIST;
  for (int i = 0; i < kTempNameTries && err == EEXIST; ++i) {
    const uint64_t tag = TempTag();
    std::optional<std::string> name = ErasureTempName(host_name, tag);
    if (name) {
      err = RenameNoReplaceAt(dir, host_name.c_str(), dir, name->c_str());
      if (err == 0) {
        aside.temp_name = std::move(*name);
        aside.own_name = host_name;
      }
      continue;
    }
    // Too long to keep the whole name in a temporary one: a temporary
    // folder of its own, where it keeps its own name.
    const std::string folder = ErasureTempFolderName(tag);
    if (ErasureSystemCalls().mkdirat(dir, folder.c_str(), 0700) != 0) {
      err = errno;
      continue;
    }
    const int fd = ErasureSystemCalls().openat(
        dir, folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    err = fd < 0 ? errno : 0;
    ErasureDescriptor temp_folder(fd);
    struct stat in {
    }, made{};
    if (err == 0 &&
        (ErasureSystemCalls().fstatat(dir, "", &in, AT_EMPTY_PATH) != 0 ||
         ErasureSystemCalls().fstatat(fd, "", &made, AT_EMPTY_PATH) != 0 ||
         !S_ISDIR(made.st_mode) || made.st_dev != in.st_dev ||
         made.st_uid != geteuid())) {
      err = EACCES;  // not the folder just made
    }
    if (err == 0) {
      err = RenameNoReplaceAt(dir, host_name.c_str(), fd, host_name.c_str());
    }
    if (err != 0) {
      temp_folder.Reset(-1);
      ErasureSystemCalls().unlinkat(dir, folder.c_str(), AT_REMOVEDIR);
      if (err == EEXIST) err = EIO;  // not a name taken: no retry
      break;
    }
    aside.temp_name = folder;
    aside.own_name = host_name;
    aside.temp_folder.Reset(temp_folder.Release());
    aside.folder_form = true;
  }
  if (err != 0) return DosErrorOfErrno(err, true);
  return {};
}

std::error_code MoveBackIn(int dir, AsideFile& aside) {
  const int err = RenameNoReplaceAt(aside.Dir(dir), aside.Name(), dir,
                                    aside.own_name.c_str());
  if (err != 0) return DosErrorOfErrno(err, true);
  if (aside.InFolder()) {
    aside.temp_folder.Reset(-1);
    // An empty temporary folder that stays is told by the next run.
    ErasureSystemCalls().unlinkat(dir, aside.temp_name.c_str(), AT_REMOVEDIR);
  }
  return {};
}

std::error_code UnlinkAside(int dir, AsideFile& aside) {
  if (ErasureSystemCalls().unlinkat(aside.Dir(dir), aside.Name(), 0) != 0) {
    return DosErrorOfLastErrno(true);
  }
  if (aside.InFolder()) {
    aside.temp_folder.Reset(-1);
    ErasureSystemCalls().unlinkat(dir, aside.temp_name.c_str(), AT_REMOVEDIR);
  }
  return {};
}

std::error_code MoveBack(const std::string& folder,
                         const std::string& temp_name,
                         const std::string& host_name) {
  const int err = RenameNoReplace(JoinHostPath(folder, temp_name),
                                  JoinHostPath(folder, host_name));
  if (err != 0) return DosErrorOfErrno(err, true);
  return {};
}

}  // namespace dupereap
