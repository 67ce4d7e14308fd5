#include "dos/posix/view/stamp_file_systems.h"

#include <sys/vfs.h>

#include "dos/posix/view/change_stamps.h"

namespace dupereap {

namespace {

// From linux/magic.h, which is not always installed.
constexpr int64_t kMsdosMagic = 0x4d44;        // msdos and vfat
constexpr int64_t kExfatMagic = 0x2011BAB0;
constexpr int64_t kExtMagic = 0xEF53;          // ext2, ext3, ext4

// Local file systems whose change time only the kernel sets: each stamps
// every change of an inode (a write, a utimes) with its coarse clock and
// takes no change time from the writer. Network and FUSE file systems are
// not among them: their stamps are the server's or the daemon's.
constexpr int64_t kKernelChangeTimeMagics[] = {
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0xF2F52010,  // f2fs
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
    0x00003434,  // nilfs2
    0xCA451A4E,  // bcachefs
};

// Devices are few; the bound only keeps a run that mounts and unmounts
// without end from growing the table.
constexpr size_t kMostDevicesKept = 256;

}  // namespace

StampFileSystem StampFileSystemOfType(int64_t f_type) {
  const int64_t type = f_type & 0xFFFFFFFF;
  if (type == kMsdosMagic || type == kExfatMagic) return StampFileSystem::kFat;
  if (type == kExtMagic) return StampFileSystem::kWholeSecond;
  for (const int64_t magic : kKernelChangeTimeMagics) {
    if (type == magic) return StampFileSystem::kKernelChangeTime;
  }
  return StampFileSystem::kUnknown;
}

std::optional<StampFileSystem> StampFileSystems::Of(uint64_t device, int fd) {
  {
    const std::lock_guard<std::mutex> lock(lock_);
    auto it = kinds_.find(device);
    if (it != kinds_.end()) return it->second;
  }
  struct statfs fs {};
  // Asked without the lock, so a slow file system does not hold up lookups of other devices. A
  // failure is not stored, so the next call asks again.
  if (fstatfs(fd, &fs) != 0) return std::nullopt;
  const StampFileSystem kind =
      StampFileSystemOfType(static_cast<int64_t>(fs.f_type));
  const std::lock_guard<std::mutex> lock(lock_);
  if (kinds_.size() >= kMostDevicesKept) kinds_.clear();
  kinds_.emplace(device, kind);
  return kind;
}

void StampFileSystems::FollowMounts(uint64_t mount_epoch) {
  const std::lock_guard<std::mutex> lock(lock_);
  if (mount_epoch == mount_epoch_) return;
  // A device number may belong to another file system after a remount.
  kinds_.clear();
  mount_epoch_ = mount_epoch;
}

int64_t StampFileSystems::NanosecondsUntilSettled(uint64_t device, int fd,
                                                  int64_t mtime_ns,
                                                  int64_t ctime_ns) {
  const StampFileSystem kind = Of(device, fd).value_or(StampFileSystem::kFat);
  return NanosecondsUntilFileSettled(kind, mtime_ns, ctime_ns, CoarseNow(),
                                     CoarseClockTickNs());
}

}  // namespace dupereap
