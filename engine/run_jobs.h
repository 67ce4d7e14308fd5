// How many threads work ahead of a run (SweepRun::SetJobs), as both
// programs take it from their --jobs N.
#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace dupereap {

// The most workers a program asks for.
constexpr int kMostJobs = 1024;

// The jobs a run takes unless told, on a machine with `hardware_threads`:
// 8, the best on both the real tree and the copy shape measured
// (bench/RESULTS.md, "Workers, 2026-12-21"), never more than the machine
// has; none below 4, where a worker would take the processor from the
// run's own thread, which makes every erasure's checks, and the closers.
inline int DefaultJobsOf(unsigned hardware_threads) {
  constexpr int kMeasuredBest = 8;
  if (hardware_threads < 4) return 1;
  return std::min<int>(kMeasuredBest, static_cast<int>(std::min(
                                          hardware_threads, 1024u)));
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
