#include "dos/posix/host/file_system_kind.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>

#include <cerrno>

#include "dos/posix/host/host_at.h"
#include "dos/posix/host/host_erasure_calls.h"

namespace dupereap {

namespace {

// Types some systems' linux/magic.h does not have yet.
constexpr uint32_t kExfatMagic = 0x2011BAB0;
constexpr uint32_t kBcachefsMagic = 0xCA451A4E;
constexpr uint32_t kJfsMagic = 0x3153464A;
constexpr uint32_t kFuseMagic = 0x65735546;
constexpr uint32_t kSmb2Magic = 0xFE534D42;
constexpr uint32_t kCifsMagic = 0xFF534D42;
constexpr uint32_t kSmbMagic = 0x517B;
constexpr uint32_t kV9fsMagic = 0x01021997;
constexpr uint32_t kCephMagic = 0x00C36400;
constexpr uint32_t kAfsMagic = 0x5346414F;

constexpr StampFileSystem kFat = StampFileSystem::kFat;
constexpr StampFileSystem kWhole = StampFileSystem::kWholeSecond;
// A change time only the kernel sets: each of these stamps every change of
// an inode (a write, a utimes) with its coarse clock and takes no change
// time from the writer. Network and FUSE file systems are not among them:
// their stamps are the server's or the daemon's.
constexpr StampFileSystem kKernel = StampFileSystem::kKernelChangeTime;
constexpr StampFileSystem kOther = StampFileSystem::kUnknown;

// Every file system kind told apart, in FileSystemKind's order: type,
// stamps, every change noticed, open unlinked files freed in the kernel,
// stacked, FUSE, network. Any other type is kUnknown and none of the rest.
constexpr FileSystemKind kKinds[] = {
    {EXT4_SUPER_MAGIC, kWhole, true, true, false, false, false},  // ext2-4
    {XFS_SUPER_MAGIC, kKernel, true, true, false, false, false},
    {BTRFS_SUPER_MAGIC, kKernel, true, true, false, false, false},
    {TMPFS_MAGIC, kKernel, true, true, false, false, false},
    {F2FS_SUPER_MAGIC, kKernel, true, true, false, false, false},
    {RAMFS_MAGIC, kKernel, false, true, false, false, false},
    {kBcachefsMagic, kKernel, false, true, false, false, false},
    {kJfsMagic, kKernel, false, false, false, false, false},
    {REISERFS_SUPER_MAGIC, kKernel, false, false, false, false, false},
    {NILFS_SUPER_MAGIC, kKernel, false, false, false, false, false},
    {MSDOS_SUPER_MAGIC, kFat, false, true, false, false, false},  // and vfat
    {kExfatMagic, kFat, false, true, false, false, false},
    {OVERLAYFS_SUPER_MAGIC, kOther, false, true, true, false, false},
    {kFuseMagic, kOther, false, false, true, true, false},
    {NFS_SUPER_MAGIC, kOther, false, false, false, false, true},
    {kSmbMagic, kOther, false, false, false, false, true},
    {kCifsMagic, kOther, false, false, false, false, true},
    {kSmb2Magic, kOther, false, false, false, false, true},
    {kV9fsMagic, kOther, false, false, false, false, true},
    {kCephMagic, kOther, false, false, false, false, true},
    {kAfsMagic, kOther, false, false, false, false, true},
};

// Devices are few; the bound only keeps a run that mounts and unmounts
// without end from growing the table.
constexpr size_t kMostDevicesKept = 256;

}  // namespace

FileSystemKind FileSystemKindOfType(int64_t f_type) {
  const auto type = static_cast<uint32_t>(f_type & 0xFFFFFFFF);
  for (const FileSystemKind& kind : kKinds) {
    if (kind.type == type) return kind;
  }
  FileSystemKind other;
  other.type = type;
  return other;
}

std::optional<FileSystemKind> FileSystemKindOf(int fd) {
  struct statfs fs {};
  if (ErasureSystemCalls().fstatfs(fd, &fs) != 0) return std::nullopt;
  return FileSystemKindOfType(static_cast<int64_t>(fs.f_type));
}

std::optional<FileSystemKind> FileSystemKindAt(const std::string& host_path,
                                               int open_flags) {
  if (host_path.size() < HostAt::kLongFrom) {
    struct statfs fs {};
    if (ErasureSystemCalls().statfs(host_path.c_str(), &fs) != 0) {
      return std::nullopt;
    }
    return FileSystemKindOfType(static_cast<int64_t>(fs.f_type));
  }
  const int fd = OpenHostPath(host_path, false, open_flags);
  if (fd < 0) return std::nullopt;
  std::optional<FileSystemKind> kind = FileSystemKindOf(fd);
  const int err = errno;
  ErasureSystemCalls().close(fd);
  errno = err;
  return kind;
}

std::optional<FileSystemKind> FileSystemKinds::Known(uint64_t device,
                                                     uint64_t mount_epoch) {
  const std::lock_guard<std::mutex> lock(lock_);
  FollowMountsLocked(mount_epoch);
  const auto known = kinds_.find(device);
  if (known == kinds_.end()) return std::nullopt;
  return known->second;
}

std::optional<FileSystemKind> FileSystemKinds::Of(uint64_t device, int fd,
                                                  uint64_t mount_epoch) {
  return Learn(device, fd, mount_epoch);
}

std::optional<FileSystemKind> FileSystemKinds::Of(uint64_t device, int fd) {
  return Learn(device, fd, std::nullopt);
}

std::optional<FileSystemKind> FileSystemKinds::Learn(
    uint64_t device, int fd, std::optional<uint64_t> mount_epoch) {
  uint64_t epoch = 0;
  {
    const std::lock_guard<std::mutex> lock(lock_);
    if (mount_epoch) FollowMountsLocked(*mount_epoch);
    epoch = mount_epoch_;
    const auto known = kinds_.find(device);
    if (known != kinds_.end()) return known->second;
  }
  std::optional<FileSystemKind> kind = FileSystemKindOf(fd);
  if (!kind) return std::nullopt;
  const std::lock_guard<std::mutex> lock(lock_);
  // Kept only when the mounts were not seen to change meanwhile.
  if (epoch == mount_epoch_) {
    if (kinds_.size() >= kMostDevicesKept) kinds_.clear();
    kinds_.emplace(device, *kind);
  }
  return kind;
}

void FileSystemKinds::FollowMounts(uint64_t mount_epoch) {
  const std::lock_guard<std::mutex> lock(lock_);
  FollowMountsLocked(mount_epoch);
}

void FileSystemKinds::FollowMountsLocked(uint64_t mount_epoch) {
  if (mount_epoch == mount_epoch_) return;
  kinds_.clear();
  mount_epoch_ = mount_epoch;
}

}  // namespace dupereap
