// When a file's or folder's stamps have settled: the one rule, for both
// hosts and for folders and files alike.
//
// A file system stamps a change with the time of its clock, truncated to
// its own tick (its granularity: 2 s on FAT, whole seconds on an ext4 made
// with small inodes, one tick of the kernel's coarse clock elsewhere). Two
// changes within one tick bear the same stamps, so a stamp read back
// unchanged proves nothing changed only when it lay more than one tick
// before the reading began: every change after that reading gets a later
// stamp. Such stamps are "settled" (git calls the other case "racy").
//
// Which stamps a file's are judged by depends on who sets them. A writer
// may set the modification time to anything (utimes, a copy keeping it, a
// FAT stick written in a time zone ahead of this one); the change time of
// most local Linux file systems it cannot: every write, and every utimes,
// sets it to the kernel's clock. There a settled change time read back
// unchanged proves no write since, whatever the modification time says.
#pragma once

#include <cstdint>

namespace dupereap {

// What is known of a file system's stamps, from its type.
enum class StampFileSystem {
  kUnknown,     // told by the stamps alone
  kFat,         // FAT, VFAT, exFAT: 2 s for the last write
  kWholeSecond,  // a local file system whose tick is at most one second
                 // (ext2/3/4): whole-second stamps there mean a 1 s tick;
                 // its change time is the kernel's, as below
  kKernelChangeTime  // a local file system whose change time only the
                     // kernel sets, on its coarse clock (xfs, btrfs,
                     // tmpfs, f2fs, ...)
};

// Whether the change time on a file system of `kind` is the kernel's own,
// which no writer can set: then it alone tells whether a file's stamps
// have settled.
constexpr bool ChangeTimeIsTheKernels(StampFileSystem kind) {
  return kind == StampFileSystem::kWholeSecond ||
         kind == StampFileSystem::kKernelChangeTime;
}

constexpr int64_t kNanosecondsPerSecond = 1000000000LL;
constexpr int64_t kFatGranularityNs = 2 * kNanosecondsPerSecond;
// Never less than this, however fine the clock says it is.
constexpr int64_t kLeastGranularityNs = 1000000LL;

// The granularity of stamps `mtime_ns` and `ctime_ns` seen on a file system
// of `kind` whose clock ticks every `clock_tick_ns`. Stamps with no digits
// below the millisecond come from a coarse file system: 2 s (FAT's tick, the
// coarsest there is; a FUSE or network view of FAT shows even whole seconds)
// unless the type tells a one-second tick.
constexpr int64_t StampGranularityNs(StampFileSystem kind, int64_t mtime_ns,
                                     int64_t ctime_ns, int64_t clock_tick_ns) {
  if (kind == StampFileSystem::kFat) return kFatGranularityNs;
  const bool whole_ms = mtime_ns % 1000000 == 0 || ctime_ns % 1000000 == 0;
  if (whole_ms) {
    const bool whole_s = mtime_ns % kNanosecondsPerSecond == 0 &&
                         ctime_ns % kNanosecondsPerSecond == 0;
    return kind == StampFileSystem::kWholeSecond && whole_s
               ? kNanosecondsPerSecond
               : kFatGranularityNs;
  }
  return clock_tick_ns > kLeastGranularityNs ? clock_tick_ns
                                             : kLeastGranularityNs;
}

// Whether a stamp `stamp_ns` of granularity `granularity_ns` was settled at
// a reading of the stamping clock `now_ns`. Every settled test of both
// hosts is this one; each supplies only the granularity (StampGranularityNs,
// or the Win32 folder cache's own, told by a folder's stamp).
constexpr bool StampSettled(int64_t stamp_ns, int64_t now_ns,
                            int64_t granularity_ns) {
  return stamp_ns < now_ns - granularity_ns;
}

// How long from `now_ns` until both stamps count as settled; 0 when they do.
constexpr int64_t NanosecondsUntilSettled(int64_t mtime_ns, int64_t ctime_ns,
                                          int64_t now_ns,
                                          int64_t granularity_ns) {
  const int64_t newest = mtime_ns > ctime_ns ? mtime_ns : ctime_ns;
  if (StampSettled(newest, now_ns, granularity_ns)) return 0;
  return newest + granularity_ns + 1 - now_ns;
}

// How long from `now_ns` until the stamps `mtime_ns` and `ctime_ns` of a
// file on a file system of `kind`, whose clock ticks every
// `clock_tick_ns`, count as settled; 0 when they do. Where the change time
// is the kernel's (ChangeTimeIsTheKernels) it alone is judged, with the
// granularity it shows: a modification time set ahead by a writer cannot
// hide a write there, since the write sets the change time anew. Elsewhere
// both stamps are, with the granularity of both.
constexpr int64_t NanosecondsUntilFileSettled(StampFileSystem kind,
                                              int64_t mtime_ns,
                                              int64_t ctime_ns, int64_t now_ns,
                                              int64_t clock_tick_ns) {
  if (ChangeTimeIsTheKernels(kind)) {
    return NanosecondsUntilSettled(
        ctime_ns, ctime_ns, now_ns,
        StampGranularityNs(kind, ctime_ns, ctime_ns, clock_tick_ns));
  }
  return NanosecondsUntilSettled(
      mtime_ns, ctime_ns, now_ns,
      StampGranularityNs(kind, mtime_ns, ctime_ns, clock_tick_ns));
}

}  // namespace dupereap
