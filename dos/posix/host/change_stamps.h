// Telling from a file's or folder's stat that it is the same entry and has
// not changed: the one place where stats are compared.
//
// The kernel stamps a change with its coarse clock, truncated to the file
// system's tick. A stamp read back unchanged proves nothing changed only if
// it was already settled when what it stamps was read: a second change in
// the same tick could keep the same stamp.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>

#include "dos/file_services.h"
#include "dos/settled_stamps.h"

namespace dupereap {

inline int64_t StampNanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The time the kernel stamps changes with (its coarse clock), so that every
// change made after this reading gets a stamp at or above it.
inline int64_t CoarseNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return StampNanoseconds(now);
}

// The tick of the coarse clock, which the kernel stamps changes with
// (clock_getres; one tick of the timer interrupt, ~4 ms on Debian 12).
inline int64_t CoarseClockTickNs() {
  static const int64_t tick = [] {
    struct timespec res {};
    if (clock_getres(CLOCK_REALTIME_COARSE, &res) != 0) return int64_t{0};
    return StampNanoseconds(res);
  }();
  return tick;
}

// How far below a reading's start a stamp must lie for the reading to be
// trusted while the stamp stays: the stamps' granularity
// (dos/settled_stamps.h), told by the stamps alone when the file system's
// type is not known.
inline int64_t RacyMarginNs(const struct stat& st,
                            StampFileSystem kind = StampFileSystem::kUnknown) {
  return StampGranularityNs(kind, StampNanoseconds(st.st_mtim),
                            StampNanoseconds(st.st_ctim), CoarseClockTickNs());
}

// Whether `stamp`, read with `st` no earlier than `started`, was settled.
inline bool SettledBefore(int64_t stamp, int64_t started,
                          const struct stat& st) {
  return StampSettled(stamp, started, RacyMarginNs(st));
}

// Whether what was read of the entry whose stat is `st`, in a reading that
// started at `started`, may be trusted while its stamps stay: both its
// modification and its change time settled before the reading.
inline bool StampsSettledBefore(const struct stat& st, int64_t started) {
  const int64_t newest =
      StampNanoseconds(st.st_mtim) > StampNanoseconds(st.st_ctim)
          ? StampNanoseconds(st.st_mtim)
          : StampNanoseconds(st.st_ctim);
  return SettledBefore(newest, started, st);
}

// The same file system entry: device and inode (of a `struct stat` or a
// view's EntryStat, dos/posix/view/entry_stat.h).
template <typename A, typename B>
inline bool SameInode(const A& a, const B& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The same entry with the same modification and change time.
inline bool SameStamps(const struct stat& a, const struct stat& b) {
  return SameInode(a, b) &&
         StampNanoseconds(a.st_mtim) == StampNanoseconds(b.st_mtim) &&
         StampNanoseconds(a.st_ctim) == StampNanoseconds(b.st_ctim);
}

// The identity and stamps of the contract (dos/file_services.h) of a stat.
inline FileIdentity IdentityOfStat(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.mtime_ns = StampNanoseconds(st.st_mtim);
  id.ctime_ns = StampNanoseconds(st.st_ctim);
  return id;
}

}  // namespace dupereap
