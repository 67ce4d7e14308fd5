#include "dos/posix/open_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos_error.h"
#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/host_erasure.h"

namespace dupereap {

namespace {

// The kernel's default read-ahead window.
constexpr off_t kReadAheadBytes = 128 * 1024;

// Flags for at most this many descriptor numbers (a byte each).
constexpr rlim_t kMostFlags = rlim_t{1} << 20;

}  // namespace

OpenFiles::OpenFiles(PathResolver& resolver, DescriptorClosers& closers)
    : resolver_(resolver), closers_(closers) {
  struct rlimit limit {};
  rlim_t count = 1024;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    count = limit.rlim_cur;
  }
  flag_count_ = static_cast<size_t>(std::min<rlim_t>(count, kMostFlags));
  open_flags_ = std::make_unique<std::atomic<bool>[]>(flag_count_);
  open_looks_ = std::make_unique<FileIdentity[]>(flag_count_);
  look_pending_ = std::make_unique<std::atomic<bool>[]>(flag_count_);
  for (size_t fd = 0; fd < flag_count_; ++fd) {
    open_flags_[fd] = false;
    look_pending_[fd] = false;
  }
}

OpenFiles::~OpenFiles() {
  for (size_t fd = 0; fd < flag_count_; ++fd) {
    if (open_flags_[fd]) close(static_cast<int>(fd));
  }
  for (int fd : open_beyond_) close(fd);
}

void OpenFiles::Mark(int fd, const FileIdentity& at_open) {
  if (static_cast<size_t>(fd) < flag_count_) {
    // The acquire pairs with the Unmark of the thread that last closed this
    // number, so its last use of the kept look comes before this write.
    (void)open_flags_[fd].load(std::memory_order_acquire);
    open_looks_[fd] = at_open;
    look_pending_[fd].store(true, std::memory_order_relaxed);
    open_flags_[fd].store(true, std::memory_order_release);
    return;
  }
  const std::lock_guard<std::mutex> lock(beyond_lock_);
  open_beyond_.insert(fd);
}

bool OpenFiles::Unmark(int fd) {
  if (fd < 0) return false;
  if (static_cast<size_t>(fd) < flag_count_) {
    return open_flags_[fd].exchange(false, std::memory_order_acq_rel);
  }
  const std::lock_guard<std::mutex> lock(beyond_lock_);
  return open_beyond_.erase(fd) != 0;
}

DosResult<FileHandle> OpenFiles::OpenRead(const std::string& path) {
  DosResult<Target> found = Find(path);
  if (!found.ok()) return found.error();
  return OpenFound(*found);
}

DosResult<Target> OpenFiles::Find(const std::string& path) {
  DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found.error();
  const Target& t = *found;
  if (t.is_root || (!t.is_nul && t.entry.IsFolder())) {
    return DosError(dos::kAccessDenied);
  }
  return found;
}

DosResult<FileHandle> OpenFiles::OpenFound(const Target& t) {
  // Only reading is ever asked for (open mode 0); the file is opened so
  // whatever the mode, and never follows a link or waits on a FIFO.
  static const std::string kNul = "/dev/null";
  const HostAt at(t.is_nul ? kNul : t.host_path);
  if (!at.Ok()) return DosErrorOfLastErrno(true);
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                    (t.is_nul ? 0 : O_NOFOLLOW);
  int fd = openat(at.Dir(), at.Name(), flags);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
    // Descriptors of erased files the closers still hold are no reason to
    // fail: once they are closed, the open is tried again.
    closers_.AwaitAll();
    fd = openat(at.Dir(), at.Name(), flags);
  }
  if (fd < 0) return DosErrorOfLastErrno(true);
  // One forced look serves both the check that the file opened is the one
  // listed and the handle's first IdentifyOpen (the comparison's identity
  // at open), which used to take a look of its own at once.
  DosResult<FreshEntry> look = FreshEntryOfOpen(fd);
  if (!look.ok()) {
    close(fd);
    return look.error();
  }
  const FileIdentity& at_open = look->identity;
  if (!t.is_nul &&
      (!look->regular || !SameHostFileAsStat(at_open, t.entry.st))) {
    close(fd);  // replaced since it was listed
    return DosError(dos::kFileNotFound);
  }
  // O_NONBLOCK stays: it changes nothing for a regular file or /dev/null,
  // and clearing it took two calls per open. Files within the kernel's
  // default read-ahead gain nothing from the hint.
  if (at_open.size > kReadAheadBytes) {
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  Mark(fd, at_open);
  return fd;
}

DosResult<int> OpenFiles::Descriptor(FileHandle h) const {
  if (h < 0) return DosError(dos::kInvalidHandle);
  if (static_cast<size_t>(h) < flag_count_) {
    if (!open_flags_[h].load(std::memory_order_acquire)) {
      return DosError(dos::kInvalidHandle);
    }
    return h;
  }
  const std::lock_guard<std::mutex> lock(beyond_lock_);
  if (!open_beyond_.count(h)) return DosError(dos::kInvalidHandle);
  return h;
}

DosResult<FileIdentity> OpenFiles::IdentifyOpen(FileHandle h) {
  DosResult<int> fd = Descriptor(h);
  if (!fd.ok()) return fd.error();
  if (static_cast<size_t>(*fd) < flag_count_ &&
      look_pending_[*fd].exchange(false, std::memory_order_relaxed)) {
    return open_looks_[*fd];
  }
  return FreshIdentityOfOpen(*fd);
}

DosResult<int64_t> OpenFiles::NanosecondsUntilSettled(
    FileHandle h, const FileIdentity& identity) {
  DosResult<int> fd = Descriptor(h);
  if (!fd.ok()) return fd.error();
  return stamp_kinds_.NanosecondsUntilSettled(identity.device, *fd,
                                              identity.mtime_ns,
                                              identity.ctime_ns);
}

DosResult<int64_t> OpenFiles::FileSize(FileHandle h) const {
  DosResult<int> fd = Descriptor(h);
  if (!fd.ok()) return fd.error();
  struct stat st {};
  if (fstat(*fd, &st) != 0) return DosErrorOfLastErrno(true);
  return static_cast<int64_t>(st.st_size);
}

DosResult<bool> OpenFiles::Eof(FileHandle h) const {
  DosResult<int> fd = Descriptor(h);
  if (!fd.ok()) return fd.error();
  const off_t pos = lseek(*fd, 0, SEEK_CUR);
  if (pos < 0) return DosErrorOfLastErrno(true);
  struct stat st {};
  if (fstat(*fd, &st) != 0) return DosErrorOfLastErrno(true);
  return pos >= st.st_size;
}

DosResult<size_t> OpenFiles::BlockRead(FileHandle h, void* buffer,
                                       size_t count) const {
  DosResult<int> fd = Descriptor(h);
  if (!fd.ok()) return fd.error();
  // Once the file is read, its open's look is no identity "now" for any
  // later IdentifyOpen (the check after the last block must look).
  if (static_cast<size_t>(*fd) < flag_count_) {
    look_pending_[*fd].store(false, std::memory_order_relaxed);
  }
  size_t done = 0;
  while (done < count) {
    const ssize_t n =
        read(*fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorOfLastErrno(true);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    // Only regular files and the NUL device are ever opened: a read of
    // either comes back short only at the end.
    if (done < count) break;
  }
  return done;
}

std::error_code OpenFiles::Close(FileHandle h) {
  // Out of the table before the descriptor is closed: the system may give
  // the same number to another thread's open at once, whose mark this close
  // must not take away.
  if (!Unmark(h)) return DosError(dos::kInvalidHandle);
  const int fd = h;
  // The descriptor is gone even when close reports an interruption.
  if (close(fd) != 0 && errno != EINTR) return DosErrorOfLastErrno(true);
  return {};
}

}  // namespace dupereap
