// For tests that need the folders they just made to count as settled: waits
// until the file systems' coarse clock (the one that stamps changes) is well
// past every stamp made so far, so that the folders' listings are trusted.
// POSIX only: CLOCK_REALTIME_COARSE.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace dupereap::testing {

inline void WaitPastNow() {
  struct timespec start {};
  clock_gettime(CLOCK_REALTIME_COARSE, &start);
  const int64_t until =
      start.tv_sec * 1000000000LL + start.tv_nsec + 30000000LL;
  for (;;) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec * 1000000000LL + now.tv_nsec > until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace dupereap::testing
