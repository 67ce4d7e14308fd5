// How many threads work ahead of a run (SweepRun::SetJobs), as both
// programs take it from their --jobs N.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace dupereap {

// The most workers a program asks for.
constexpr int kMostJobs = 1024;

// The jobs a run takes unless told, on a machine with `hardware_threads`:
// kMeasuredBestJobs, the best on both the real tree and the copy shape
// measured (bench/RESULTS.md, "Workers, 2026-12-21"), never more than the
// machine has; none (1) below kFewestThreadsForWorkers, where a worker
// would take the processor from the run's own thread, which makes every
// erasure's checks, and the closers.
constexpr int kMeasuredBestJobs = 8;
constexpr unsigned kFewestThreadsForWorkers = 4;
inline int DefaultJobsOf(unsigned hardware_threads) {
  if (hardware_threads < kFewestThreadsForWorkers) return 1;
  return std::min<int>(kMeasuredBestJobs,
                       static_cast<int>(std::min(hardware_threads, 1024u)));
}

// The number of jobs a run takes unless told: DefaultJobsOf this machine's
// hardware threads (engine/sweep_verdicts.cpp).
int DefaultJobs();

// The most descriptors a worker holds at once: a file of the pair it
// compares kept open while the other's folder is read or the other is
// opened, each of which takes up to three (the folder's, a step towards a
// long path's folder, the file's or the listing's own).
constexpr int64_t kDescriptorsPerWorker = 4;
// The descriptors left to the run's own thread whatever the workers hold:
// more than its most at once (a comparison's, an erasure's: its folder,
// the file checked, the trash's folders and its note), so that it never
// runs short where it would not without workers.
constexpr int64_t kDescriptorsOfTheRun = 16;

// The workers a run of `jobs` starts (none for 1) when the process can
// still open `spare` descriptors (nothing: no bound known): as many as
// leave the run its own, at most `jobs`; none when not even one fits.
inline int WorkersWithin(int jobs, std::optional<int64_t> spare) {
  if (jobs <= 1) return 0;
  if (!spare) return jobs;
  const int64_t fit = std::max<int64_t>(*spare - kDescriptorsOfTheRun, 0) /
                      kDescriptorsPerWorker;
  return static_cast<int>(std::min<int64_t>(jobs, fit));
}

// The N of --jobs N: a whole number from 1 to kMostJobs, or nothing.
inline std::optional<int> JobsOfText(std::string_view text) {
  int jobs = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs < 1 ||
      jobs > kMostJobs) {
    return std::nullopt;
  }
  return jobs;
}

}  // namespace dupereap
