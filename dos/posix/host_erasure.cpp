#include "dos/posix/host_erasure.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>

#include "dos/dos_error.h"
#include "dos/file_identity.h"
#include "dos/posix/host_erasure_calls.h"
#include "dos/posix/host_xattr.h"
#include "dos/posix/view/change_stamps.h"
#include "dos/posix/view/erasure_temp_name.h"
#include "dos/posix/view/folder_listing_cache.h"
#include "dos/posix/view/host_at.h"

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

// rename() that never replaces an entry: renameat2's own guarantee where the
// file system has it; elsewhere (some FUSE file systems refuse the flag) a
// look first, which leaves only the instant between the two calls open to a
// name that is random to begin with. Returns 0 or the errno, which stays an
// errno here: MoveAside tries another name on EEXIST.
int RenameNoReplace(const std::string& from, const std::string& to) {
  const HostAt from_at(from);
  const HostAt to_at(to);
  if (!from_at.Ok() || !to_at.Ok()) return errno;
  if (ErasureSystemCalls().renameat2(from_at.Dir(), from_at.Name(), to_at.Dir(),
                                     to_at.Name(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  struct stat st {};
  if (ErasureSystemCalls().fstatat(to_at.Dir(), to_at.Name(), &st,
                                   AT_SYMLINK_NOFOLLOW) == 0) {
    return EEXIST;
  }
  if (errno != ENOENT) return errno;
  return ErasureSystemCalls().renameat(from_at.Dir(), from_at.Name(),
                                       to_at.Dir(), to_at.Name()) == 0
             ? 0
             : errno;
}

constexpr long kOverlayMagic = 0x794c7630;
constexpr long kFuseMagic = 0x65735546;

bool OnStackedFileSystem(const std::string& folder) {
  struct statfs fs {};
  if (folder.size() < HostAt::kLongFrom) {
    if (ErasureSystemCalls().statfs(folder.c_str(), &fs) != 0) {
      return true;  // cannot tell: assume
    }
  } else {
    const int fd = OpenHostPath(folder, false, O_DIRECTORY);
    const bool told = fd >= 0 && ErasureSystemCalls().fstatfs(fd, &fs) == 0;
    if (fd >= 0) ErasureSystemCalls().close(fd);
    if (!told) return true;
  }
  return fs.f_type == kOverlayMagic || fs.f_type == kFuseMagic;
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
  struct statfs fs {};
  if (host_path.size() < HostAt::kLongFrom) {
    if (ErasureSystemCalls().statfs(host_path.c_str(), &fs) != 0) {
      return DosErrorOfLastErrno(true);
    }
  } else {
    const int path_fd = OpenHostPath(host_path, false);
    const bool told =
        path_fd >= 0 && ErasureSystemCalls().fstatfs(path_fd, &fs) == 0;
    const int err = errno;
    if (path_fd >= 0) ErasureSystemCalls().close(path_fd);
    if (!told) return DosErrorOfErrno(err, true);
  }
  if (fs.f_type != kFuseMagic) return entry;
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
  if (!at.Ok() || fchmodat(at.Dir(), at.Name(), snapshot.mode, 0) != 0) {
    return DosErrorOfLastErrno(true);
  }
  return {};
}

DosResult<std::string> MoveAside(const std::string& folder,
                                 const std::string& host_name) {
  const std::string from = JoinHostPath(folder, host_name);
  std::string temp_name;
  int err = EEXIST;
  for (int i = 0; i < kTempNameTries && err == EEXIST; ++i) {
    std::optional<std::string> name = ErasureTempName(host_name, TempTag());
    // Too long to keep the whole name: a file the next run could not put
    // back, should this erasure be interrupted. It stays, not erased.
    if (!name) return DosError(dos::kAccessDenied);
    temp_name = std::move(*name);
    err = RenameNoReplace(from, JoinHostPath(folder, temp_name));
  }
  if (err != 0) return DosErrorOfErrno(err, true);
  return temp_name;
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
