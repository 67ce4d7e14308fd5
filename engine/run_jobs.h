// How many threads work ahead of a run (SweepRun::SetJobs), as both
// programs take it from their --jobs N.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace dupereap {

// The most workers a program asks for.
constexpr int kMostJobs = 1024;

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
