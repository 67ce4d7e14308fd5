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

#include "dos/view/change_stamps.h"
#include "dos/posix/host_xattr.h"
#include "dos/view/folder_listing_cache.h"
#include "dos/view/host_at.h"

namespace dupereap {

namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr size_t kHostNameMax = 255;  // bytes, as NAME_MAX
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

constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_NLINK |
                             STATX_INO | STATX_SIZE | STATX_MTIME |
                             STATX_CTIME;

// Eight hex digits no other temporary name of this process had lately.
std::string TempTag() {
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}() ^
                                static_cast<uint64_t>(getpid())};
  std::lock_guard<std::mutex> lock(mutex);
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x",
                static_cast<unsigned>(random() & 0xFFFFFFFFu));
  return tag;
}

// ".dupereap-XXXXXXXX-" and as much of `host_name` as fits a host name,
// cut between two UTF-8 characters.
std::string TempNameFor(const std::string& host_name) {
  std::string name = ".dupereap-" + TempTag() + "-";
  size_t room = kHostNameMax - name.size();
  if (host_name.size() <= room) return name + host_name;
  while (room > 0 &&
         (static_cast<unsigned char>(host_name[room]) & 0xC0) == 0x80) {
    --room;
  }
  return name + host_name.substr(0, room);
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
  if (renameat2(from_at.Dir(), from_at.Name(), to_at.Dir(), to_at.Name(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  struct stat st {};
  if (fstatat(to_at.Dir(), to_at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return EEXIST;
  }
  if (errno != ENOENT) return errno;
  return renameat(from_at.Dir(), from_at.Name(), to_at.Dir(),
                  to_at.Name()) == 0
             ? 0
             : errno;
}

constexpr long kOverlayMagic = 0x794c7630;
constexpr long kFuseMagic = 0x65735546;

bool OnStackedFileSystem(const std::string& folder) {
  struct statfs fs {};
  if (folder.size() < HostAt::kLongFrom) {
    if (statfs(folder.c_str(), &fs) != 0) return true;  // cannot tell: assume
  } else {
    const int fd = OpenHostPath(folder, false, O_DIRECTORY);
    const bool told = fd >= 0 && fstatfs(fd, &fs) == 0;
    if (fd >= 0) close(fd);
    if (!told) return true;
  }
  return fs.f_type == kOverlayMagic || fs.f_type == kFuseMagic;
}

}  // namespace

bool ShownTwiceByAStackedMount(const std::string& folder_a,
                               const FileIdentity& a,
                               const std::string& folder_b,
                               const FileIdentity& b) {
  if (a.device == b.device || a.inode != b.inode || a.size != b.size ||
      a.mtime_ns != b.mtime_ns) {
    return false;
  }
  return OnStackedFileSystem(folder_a) || OnStackedFileSystem(folder_b);
}

DosResult<FreshEntry> FreshEntryAt(const std::string& host_path) {
  struct statx x {};
  const HostAt at(host_path);
  if (!at.Ok() ||
      statx(at.Dir(), at.Name(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
            kWanted, &x) != 0) {
    return DosErrorOfLastErrno(true);
  }
  FreshEntry entry;
  entry.identity = IdentityOf(x);
  entry.regular = S_ISREG(x.stx_mode);
  entry.links = x.stx_nlink;
  entry.mode = x.stx_mode;
  return entry;
}

DosResult<FileIdentity> FreshIdentityOfOpen(int fd) {
  struct statx x {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, kWanted, &x) != 0) {
    return DosErrorOfLastErrno(true);
  }
  return IdentityOf(x);
}

bool SameFileAndContent(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.mtime_ns == b.mtime_ns;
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
    temp_name = TempNameFor(host_name);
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
