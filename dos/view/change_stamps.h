// Telling from a file's or folder's timestamps that it has not changed.
//
// The kernel stamps a change with its coarse clock, truncated to the file
// system's tick. A stamp read back unchanged proves nothing changed only if
// it was already settled when what it stamps was read: a second change in
// the same tick could keep the same stamp.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>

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

// How far below a reading's start a stamp must lie for the reading to be
// trusted while the stamp stays. File systems that keep whole milliseconds
// or coarser (FAT keeps 2 s) stamp a change with a time truncated to their
// tick, which can lie before a clock reading taken earlier.
inline int64_t RacyMarginNs(const struct stat& st) {
  bool coarse =
      st.st_mtim.tv_nsec % 1000000 == 0 || st.st_ctim.tv_nsec % 1000000 == 0;
  return coarse ? 2000000000LL : 1000000LL;
}

// Whether `stamp`, read with `st` no earlier than `started`, was settled.
inline bool SettledBefore(int64_t stamp, int64_t started,
                          const struct stat& st) {
  return stamp < started - RacyMarginNs(st);
}

}  // namespace dupereap
