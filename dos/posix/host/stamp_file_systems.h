// What the stamps of each device's file system are like (FAT's 2 s, whole
// seconds, or the coarse clock's tick, and whether its change time is the
// kernel's own), learnt once per device (dos/posix/host/file_system_kind.h),
// so that telling whether an open file's stamps have settled costs no
// system call in the common case.
//
// A device number may name another file system once the first is
// unmounted: what is known holds only while the mount table is known
// unchanged (FolderListingCache::MountEpoch), as for the extended
// attributes' cache. Every call may come from any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "dos/posix/host/file_system_kind.h"
#include "dos/settled_stamps.h"

namespace dupereap {

// The kind of a file system by its statfs f_type.
StampFileSystem StampFileSystemOfType(int64_t f_type);

class StampFileSystems {
 public:
  // The kind of the file system of `device`, on which `fd` is open: from
  // what is known, or asked of the file system (nothing when it cannot be).
  std::optional<StampFileSystem> Of(uint64_t device, int fd);
  // Forgets every device unless `mount_epoch` is the one it learnt them
  // under.
  void FollowMounts(uint64_t mount_epoch);

  // How long until the stamps `mtime_ns` and `ctime_ns` of the file open as
  // `fd` on `device` count as settled, from a reading of the coarse clock
  // taken now; 0 when they do (NanosecondsUntilFileSettled: by the change
  // time alone where it is the kernel's). A file system that cannot be
  // asked counts as FAT, the coarsest.
  int64_t NanosecondsUntilSettled(uint64_t device, int fd, int64_t mtime_ns,
                                  int64_t ctime_ns);

 private:
  FileSystemKinds kinds_;
};

}  // namespace dupereap
