#include "dos/posix/view/folder_change_watch.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/posix/host/file_system_kind.h"

namespace dupereap {

namespace {

// What a folder's view depends on: its entries coming and going, and the
// folder itself going, moving or changing its permissions. Changes of the
// entries' contents are not asked for.
constexpr uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

// A notice with the longest name a folder entry can have (the kernel pads
// the name with zeros to a multiple of the header's size, NAME_MAX + 1 is
// one).
constexpr size_t kLongestNotice = sizeof(struct inotify_event) + NAME_MAX + 1;

}  // namespace

FolderChangeWatch::FolderChangeWatch() {
  notify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Polling the mount table tells of every mount and unmount in this
  // process's namespace since it was opened (a mount over a watched folder
  // makes no inotify notice).
  mounts_fd_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
}

FolderChangeWatch::~FolderChangeWatch() {
  if (notify_fd_ >= 0) close(notify_fd_);
  if (mounts_fd_ >= 0) close(mounts_fd_);
}

int FolderChangeWatch::Watch(int folder_fd) {
  if (!Usable()) return -1;
  // Only where every change makes a notice (dos/posix/host/
  // file_system_kind.h): elsewhere the stamps tell.
  const std::optional<FileSystemKind> kind = FileSystemKindOf(folder_fd);
  if (!kind || !kind->reports_every_change) return -1;
  // By the open descriptor, not by path: the path may name another folder
  // by now.
  std::string self = "/proc/self/fd/" + std::to_string(folder_fd);
  int watch = inotify_add_watch(notify_fd_, self.c_str(), kWatchedChanges);
  return watch < 0 ? -1 : watch;
}

void FolderChangeWatch::Unwatch(int watch) {
  if (notify_fd_ >= 0 && watch >= 0) inotify_rm_watch(notify_fd_, watch);
}

// Polls the notices' descriptor and the mount table's, without waiting:
// the number ready, or -1.
int FolderChangeWatch::PollBoth(struct pollfd (&fds)[2]) const {
  fds[0] = {notify_fd_, POLLIN, 0};
  fds[1] = {mounts_fd_, POLLPRI, 0};
  int ready;
  do {
    ready = poll(fds, 2, 0);
  } while (ready < 0 && errno == EINTR);
  return ready;
}

bool FolderChangeWatch::Quiet() const {
  if (!Usable()) return false;
  struct pollfd fds[2];
  const int ready = PollBoth(fds);
  // The mount table's poll answers a change once: kept for Collect().
  if (ready > 0 && (fds[1].revents & (POLLERR | POLLPRI)) != 0) {
    mounts_changed_.store(true, std::memory_order_relaxed);
  }
  return ready == 0;
}

bool FolderChangeWatch::Collect(std::vector<Notice>& out) {
  if (!Usable()) return false;
  struct pollfd fds[2];
  const int ready = PollBoth(fds);
  if (ready < 0) return false;
  bool complete = (fds[1].revents & (POLLERR | POLLPRI)) == 0;
  if (mounts_changed_.exchange(false, std::memory_order_relaxed)) {
    complete = false;
  }
  // Nothing queued: no read at all, which is how most calls go.
  if ((fds[0].revents & POLLIN) == 0) return complete;
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    ssize_t n = read(notify_fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) complete = false;
      break;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        complete = false;
        continue;
      }
      out.push_back(Notice{e->wd, e->mask,
                           e->len > 0 ? std::string(e->name, strnlen(e->name, e->len))
                                      : std::string()});
    }
    // The kernel fills a read with notices until the queue runs empty or
    // the next one would not fit. With room left for the longest one, the
    // queue was empty: reading on would only meet EAGAIN. A notice queued
    // after this read is for the next call.
    if (sizeof buffer - static_cast<size_t>(n) >= kLongestNotice) break;
  }
  return complete;
}

}  // namespace dupereap
