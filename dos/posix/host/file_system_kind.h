// What a host file system is like, by its statfs f_type: the one table of
// the kinds this program tells apart, and what each kind means for the
// stamps, the kernel's change notices, the closers of the last descriptors
// and the erasure's look for a second view of a file.
//
// A kind is learnt once per device (FileSystemKinds), so that the common
// case costs no system call. A device number may name another file system
// once the first is unmounted: what is known holds only while the mount
// table is known unchanged, as dated by the caller's mount epoch
// (FolderListingCache::MountEpoch). The statfs and fstatfs calls go through
// the host's table of system calls (dos/posix/host/host_erasure_calls.h).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "dos/settled_stamps.h"

namespace dupereap {

struct FileSystemKind {
  uint32_t type = 0;  // statfs f_type, its low 32 bits
  // What its stamps are like (FAT's 2 s, whole seconds, a change time only
  // the kernel sets).
  StampFileSystem stamps = StampFileSystem::kUnknown;
  // A local file system whose every change goes through this kernel and so
  // makes an inotify notice. Network and user-space file systems and
  // overlays (a change to a lower layer makes none) are not.
  bool reports_every_change = false;
  // A local file system whose unlinked open files live on in the kernel
  // alone, with no entry in their folder (FUSE and the network file systems
  // rename such a file to a hidden name until its last close): where the
  // closers may keep a file's last descriptor.
  bool frees_open_unlinked_in_kernel = false;
  // One that may show a file of another file system under other device
  // numbers, passing its inode number through (overlay, FUSE).
  bool stacked = false;
  // A FUSE daemon's, which may answer a stat from a cache of its own.
  bool fuse = false;
  // A network file system's (NFS, SMB, 9P, Ceph, AFS).
  bool network = false;
};

// The kind of the file system of statfs type `f_type` (given as some
// systems do, sign-extended into a 64-bit field, or not).
FileSystemKind FileSystemKindOfType(int64_t f_type);
// The kind of the file system `fd` is open on, or nothing (errno set) when
// it cannot be told.
std::optional<FileSystemKind> FileSystemKindOf(int fd);
// The kind of the file system holding the entry at `host_path` (no link
// followed for a path too long for statfs, opened O_PATH with `open_flags`
// then), or nothing with errno set.
std::optional<FileSystemKind> FileSystemKindAt(const std::string& host_path,
                                               int open_flags = 0);

// The kinds of the devices met, each learnt once. Every call may come from
// any thread.
class FileSystemKinds {
 public:
  // The kind of `device`'s file system when known under `mount_epoch`;
  // what was known under another epoch is forgotten.
  std::optional<FileSystemKind> Known(uint64_t device, uint64_t mount_epoch);
  // The kind of `device`'s file system, on which `fd` is open: from what is
  // known, or asked of the file system and kept (nothing, errno set, when
  // it cannot be told).
  std::optional<FileSystemKind> Of(uint64_t device, int fd,
                                   uint64_t mount_epoch);
  // The same under the epoch last followed.
  std::optional<FileSystemKind> Of(uint64_t device, int fd);
  // Forgets every device unless `mount_epoch` is the one they were learnt
  // under.
  void FollowMounts(uint64_t mount_epoch);

 private:
  void FollowMountsLocked(uint64_t mount_epoch);
  // Of under `mount_epoch`, or the epoch last followed.
  std::optional<FileSystemKind> Learn(uint64_t device, int fd,
                                      std::optional<uint64_t> mount_epoch);

  std::mutex lock_;
  std::unordered_map<uint64_t, FileSystemKind> kinds_;
  uint64_t mount_epoch_ = 0;
};

}  // namespace dupereap
