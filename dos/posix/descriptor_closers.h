// The last descriptors of files already unlinked, closed off the caller's
// thread.
//
// An unlinked file's blocks are freed only when its last descriptor is
// closed, and on a file system mounted with `discard` (ext4 here) that close
// waits for the freed blocks to be trimmed: about 250 µs per file, over half
// of a run's time on a synced tree. The waits overlap across threads. So the
// checked erasure opens the file it is about to unlink (OpenLast) and, once
// the unlink has returned, hands that descriptor to a few closer threads
// (Close); the unlink itself then frees nothing, and the run's thread goes
// on while the closes wait side by side.
//
// The file is gone from its folder when the erasure returns: nothing about
// what the run did or tells hangs on these closes. A pending close is no
// step of the erasure (dos/posix/erasure_steps.h): a program ended with some
// pending loses nothing, the system closes them as it ends. A close that
// fails is finished all the same, with nothing to report (Linux releases
// the descriptor whatever close answers).
//
// Bounded: at most kQueueBound descriptors wait; a close handed to a full
// queue is made on the caller's thread. A descriptor is kept only while it
// leaves the process's descriptors to everyone else (its number below a
// quarter of the limit), and only on a file system that frees an open
// unlinked file in the kernel: on FUSE or a network file system the unlink
// of an open file leaves a hidden entry (.fuse_hidden, .nfs) in the folder,
// which the run could list, so there none is kept. Where none is, the
// erasure is as it was without: the unlink frees the blocks.
//
// Threads: every call may come from any thread. The closer threads start
// at the first close handed over and are joined when this goes, after
// closing whatever is still waiting; they block every signal, so that the
// program's handlers run on its own threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "dos/posix/host/file_system_kind.h"

namespace dupereap {

class HostAt;

class DescriptorClosers {
 public:
  static constexpr int kThreads = 4;
  static constexpr size_t kQueueBound = 16;

  // Every open, look and close goes through the host's table of system
  // calls (dos/posix/host/host_erasure_calls.h), where a test makes closes
  // fail or wait. The closes handed over take the table's close as it is
  // when these are made: their threads may outlive a test's swap.
  explicit DescriptorClosers(int threads = kThreads,
                             size_t bound = kQueueBound);
  ~DescriptorClosers();
  DescriptorClosers(const DescriptorClosers&) = delete;
  DescriptorClosers& operator=(const DescriptorClosers&) = delete;

  // A descriptor of the entry at `at`, a file of `device` (opened for
  // reading, no link followed, no wait) to be the last one of its file once
  // it is unlinked, or -1 where none is kept: the open failed (descriptors
  // short, no read permission...), it would take from the descriptors
  // others need, or the file system is one where keeping it shows (above;
  // learnt by device, so that a file there is not even opened again). The
  // caller checks that it is the file it means. `mount_epoch`
  // (FolderListingCache::MountEpoch) dates what is known by device.
  int OpenLast(const HostAt& at, uint64_t device, uint64_t mount_epoch);
  // The same for the entry `name` of the folder `dir`.
  int OpenLastAt(int dir, const char* name, uint64_t device,
                 uint64_t mount_epoch);

  // Closes `fd`, the caller's to give: on a closer thread, or here at once
  // when the queue is full or no thread could be started.
  void Close(int fd);
  // Returns once every descriptor handed to Close before has been closed.
  void AwaitAll();

  // How many closes were made by the closer threads, and how many on the
  // callers' threads; for tests.
  struct Counts {
    uint64_t by_closers = 0;
    uint64_t by_callers = 0;
  };
  Counts Made() const;

  // The most descriptors these may hold at once: those waiting and those
  // being closed, every one numbered below a quarter of the limit.
  size_t MostKept() const;

 private:
  void StartLocked();
  void Work();
  // Whether the file system of `device` frees an open unlinked file with
  // no entry left behind, when known; learnt of the open `fd` on it.
  std::optional<bool> KnownToKeepOn(uint64_t device, uint64_t mount_epoch);
  bool LearnKeepsOn(int fd, uint64_t device, uint64_t mount_epoch);

  const int thread_count_;
  const size_t bound_;
  int (*const close_)(int fd);

  mutable std::mutex mutex_;
  std::condition_variable work_;  // a descriptor waits, or the end
  std::condition_variable idle_;  // the last pending close finished
  std::deque<int> queue_;
  size_t closing_ = 0;  // taken from the queue, not yet closed
  bool ending_ = false;
  bool started_ = false;
  std::vector<std::thread> threads_;
  Counts counts_;

  FileSystemKinds kinds_;
};

}  // namespace dupereap
