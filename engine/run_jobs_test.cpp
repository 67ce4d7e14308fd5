// How many workers a run starts: by the machine's threads unless told, and
// no more than the descriptors left can serve beside the run's own.
#include "engine/run_jobs.h"

#include <gtest/gtest.h>

namespace dupereap {
namespace {

TEST(RunJobs, TheDefaultFollowsTheMachinesThreads) {
  const struct {
    unsigned threads;
    int jobs;
  } cases[] = {{0, 1}, {1, 1},  {3, 1},  {4, 4},     {6, 6},
               {8, 8}, {15, 8}, {64, 8}, {100000, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultJobsOf(c.threads), c.jobs) << c.threads << " threads";
  }
}

TEST(RunJobs, WorkersTakeOnlyTheDescriptorsTheRunCanSpare) {
  constexpr int64_t kRun = kDescriptorsOfTheRun;
  constexpr int64_t kEach = kDescriptorsPerWorker;
  const struct {
    int jobs;
    std::optional<int64_t> spare;
    int workers;
  } cases[] = {
      {1, std::nullopt, 0},  // told none
      {1, 1000000, 0},
      {8, std::nullopt, 8},  // no bound known
      {8, 1000000, 8},
      {8, 0, 0},                 // none left
      {8, 5, 0},                 // as at a limit of 10
      {8, kRun, 0},              // only the run's own
      {8, kRun + kEach - 1, 0},  // not a whole worker's
      {8, kRun + kEach, 1},
      {8, kRun + 3 * kEach + 1, 3},
      {8, kRun + 8 * kEach, 8},
      {8, kRun + 100 * kEach, 8},  // never more than told
      {2, kRun + 8 * kEach, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WorkersWithin(c.jobs, c.spare), c.workers)
        << c.jobs << " jobs, "
        << (c.spare ? std::to_string(*c.spare) : std::string("no bound"));
  }
}

}  // namespace
}  // namespace dupereap
