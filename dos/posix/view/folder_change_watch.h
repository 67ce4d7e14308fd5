// Which host folders changed, as the kernel tells it (inotify) and as the
// mount table's change signal tells it, so that a folder's view can be
// reused without looking at the folder again.
//
// The kernel queues a folder's change notice before the call that made the
// change returns, so when Collect() reports nothing for a folder, nothing has
// changed in it since it was watched: no timestamp tick can hide a change.
// Only local file systems are watched; another machine's change to a network
// folder makes no notice here.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct pollfd;

namespace dupereap {

class FolderChangeWatch {
 public:
  // One change notice: the watch, the kernel's IN_* bits and, for a change
  // of an entry, the entry's host name (empty for the folder itself).
  struct Notice {
    int watch;
    uint32_t mask;
    std::string name;
  };

  FolderChangeWatch();
  ~FolderChangeWatch();
  FolderChangeWatch(const FolderChangeWatch&) = delete;
  FolderChangeWatch& operator=(const FolderChangeWatch&) = delete;

  // Whether notices can be had at all (inotify and the mount table's
  // signal both opened).
  bool Usable() const { return notify_fd_ >= 0 && mounts_fd_ >= 0; }
  // Starts watching the folder open as `folder_fd` before it is read. The
  // watch (the same one for the same folder), or -1 when its changes might
  // not all be told: a file system not known to report every change, or no
  // watch left.
  int Watch(int folder_fd);
  // Stops a watch that Watch() gave.
  void Unwatch(int watch);
  // Appends the notices queued since the last call to `out`. False when
  // notices were lost or the mount table changed: then every folder must be
  // taken as changed.
  bool Collect(std::vector<Notice>& out);
  // Whether Collect() would find nothing now: no notice queued, the mount
  // table unchanged. Safe from several threads at once.
  bool Quiet() const;

 private:
  int PollBoth(struct pollfd (&fds)[2]) const;

  int notify_fd_ = -1;
  int mounts_fd_ = -1;
  // A change of the mount table that Quiet() saw, for the next Collect().
  mutable std::atomic<bool> mounts_changed_{false};
};

}  // namespace dupereap
