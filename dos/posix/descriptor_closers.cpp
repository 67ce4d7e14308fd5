#include "dos/posix/descriptor_closers.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "dos/posix/host/host_at.h"
#include "dos/posix/host/host_erasure_calls.h"

namespace dupereap {

namespace {

// Whether the descriptor `fd` leaves three quarters of the process's limit
// to others: numbers are handed out lowest first, so below a quarter of
// the limit at most that many are in use.
bool LeavesEnoughDescriptors(int fd) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur == RLIM_INFINITY) return true;
  return static_cast<rlim_t>(fd) < limit.rlim_cur / 4;
}

}  // namespace

DescriptorClosers::DescriptorClosers(int threads, size_t bound)
    : thread_count_(threads),
      bound_(bound),
      close_(ErasureSystemCalls().close) {}

DescriptorClosers::~DescriptorClosers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  // Left by no thread (none could start): closed here.
  for (int fd : queue_) close_(fd);
}

size_t DescriptorClosers::MostKept() const {
  const size_t most = bound_ + static_cast<size_t>(thread_count_);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;  // none kept
  if (limit.rlim_cur == RLIM_INFINITY) return most;
  return std::min<size_t>(most, static_cast<size_t>(limit.rlim_cur / 4));
}

int DescriptorClosers::OpenLast(const HostAt& at, uint64_t device,
                                uint64_t mount_epoch) {
  if (!at.Ok()) return -1;
  return OpenLastAt(at.Dir(), at.Name(), device, mount_epoch);
}

int DescriptorClosers::OpenLastAt(int dir, const char* name, uint64_t device,
                                  uint64_t mount_epoch) {
  std::optional<bool> keeps = KnownToKeepOn(device, mount_epoch);
  if (keeps == false) return -1;  // not even opened
  const int fd = ErasureSystemCalls().openat(
      dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;  // EMFILE, ENFILE, EACCES...: done without
  if (!keeps) keeps = LearnKeepsOn(fd, device, mount_epoch);
  if (!*keeps || !LeavesEnoughDescriptors(fd)) {
    ErasureSystemCalls().close(fd);
    return -1;
  }
  return fd;
}

std::optional<bool> DescriptorClosers::KnownToKeepOn(uint64_t device,
                                                     uint64_t mount_epoch) {
  const std::optional<FileSystemKind> kind = kinds_.Known(device, mount_epoch);
  if (!kind) return std::nullopt;
  return kind->frees_open_unlinked_in_kernel;
}

bool DescriptorClosers::LearnKeepsOn(int fd, uint64_t device,
                                     uint64_t mount_epoch) {
  struct stat st {};
  // Not learnt when the descriptor's file is not on `device` (the caller
  // then refuses it anyway) or its file system cannot be told.
  if (ErasureSystemCalls().fstatat(fd, "", &st, AT_EMPTY_PATH) != 0 ||
      st.st_dev != device) {
    return false;
  }
  const std::optional<FileSystemKind> kind = kinds_.Of(device, fd, mount_epoch);
  return kind && kind->frees_open_unlinked_in_kernel;
}

void DescriptorClosers::Close(int fd) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!started_) StartLocked();
    if (!threads_.empty() && queue_.size() < bound_) {
      queue_.push_back(fd);
      lock.unlock();
      work_.notify_one();
      return;
    }
    ++counts_.by_callers;
  }
  close_(fd);  // a failure is nothing to report: the file is unlinked
}

void DescriptorClosers::StartLocked() {
  started_ = true;
  // The threads inherit a mask with every signal blocked.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    for (int i = 0; i < thread_count_; ++i) {
      threads_.emplace_back([this] { Work(); });
    }
  } catch (const std::system_error&) {
    // Fewer threads, or none: the callers close what the others cannot.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void DescriptorClosers::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;  // ending, and nothing left
    const int fd = queue_.front();
    queue_.pop_front();
    ++closing_;
    lock.unlock();
    close_(fd);  // finished whatever it answers
    lock.lock();
    --closing_;
    ++counts_.by_closers;
    if (queue_.empty() && closing_ == 0) idle_.notify_all();
  }
}

void DescriptorClosers::AwaitAll() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && closing_ == 0; });
}

DescriptorClosers::Counts DescriptorClosers::Made() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

}  // namespace dupereap
