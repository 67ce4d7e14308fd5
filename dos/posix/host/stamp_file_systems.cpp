/*
 * Reduces a file system's kind to what its stamps are like, and works out from that how long a
 * file's stamps still need to settle. Lookups and forgetting are passed on to the FileSystemKinds
 * member.
 */
#include "dos/posix/host/stamp_file_systems.h"

#include "dos/posix/host/change_stamps.h"

namespace dupereap {

StampFileSystem StampFileSystemOfType(int64_t f_type) {
  return FileSystemKindOfType(f_type).stamps;
}

std::optional<StampFileSystem> StampFileSystems::Of(uint64_t device, int fd) {
  const std::optional<FileSystemKind> kind = kinds_.Of(device, fd);
  if (!kind) return std::nullopt;
  return kind->stamps;
}

void StampFileSystems::FollowMounts(uint64_t mount_epoch) {
  kinds_.FollowMounts(mount_epoch);
}

int64_t StampFileSystems::NanosecondsUntilSettled(uint64_t device, int fd,
                                                  int64_t mtime_ns,
                                                  int64_t ctime_ns) {
  // Falling back to the coarsest kind makes an unknown file system wait longer rather than count
  // as settled too early.
  const StampFileSystem kind = Of(device, fd).value_or(StampFileSystem::kFat);
  return NanosecondsUntilFileSettled(kind, mtime_ns, ctime_ns, CoarseNow(),
                                     CoarseClockTickNs());
}

}  // namespace dupereap
