// Workers short of file descriptors, where the services know no bound (so
// the run starts every worker it is told) but the process has one: a
// worker whose comparison finds no descriptor left retires, and a read of
// the run's own that finds none while workers hold some is made again
// once they are gone. The run ends as the run without workers does.
// (POSIX only: a limit of descriptors to set.)
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/forwarding_file_services.h"
#include "engine/testing/sweep_harness.h"

namespace dupereap {
namespace {

namespace fs = std::filesystem;
using testing::SweepHarness;

class NoBoundKnown : public ForwardingFileServices {
 public:
  using ForwardingFileServices::ForwardingFileServices;
  std::optional<int64_t> DescriptorsToSpare() override { return std::nullopt; }
};

// The limit of open files that leaves `spare` numbers free below it.
rlim_t LimitLeaving(int spare) {
  int fd = 0;
  for (int free = 0; free < spare; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) ++free;
  }
  return static_cast<rlim_t>(fd);
}

struct Outcome {
  std::vector<std::string> lines;
  std::string error;
  std::map<std::string, bool> left;  // sweep files, by name: still there
};

Outcome RunShort(int jobs, int spare) {
  SweepHarness h("c", {}, [](FileServices& real) {
    return std::make_unique<NoBoundKnown>(real);
  });
  const std::string tail(40000, 'w');
  constexpr int kPairs = 200;
  for (int i = 0; i < kPairs; ++i) {
    const std::string name =
        "d" + std::to_string(i % 4) + "/" + std::to_string(i);
    const std::string bytes = std::to_string(100000 + i) + tail;
    h.drives.WriteFile('c', "ref/" + name, bytes);
    h.drives.WriteFile('c', "sweep/" + name, bytes);
  }
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.run.SetJobs(jobs);
  rlimit saved{};
  EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = std::min(saved.rlim_cur, LimitLeaving(spare));
  EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  Outcome out;
  try {
    h.button.Click();
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  out.lines = h.Utf8Lines();
  for (int i = 0; i < kPairs; ++i) {
    const std::string name =
        "d" + std::to_string(i % 4) + "/" + std::to_string(i);
    out.left[name] = h.HostExists('c', "sweep/" + name);
  }
  return out;
}

TEST(WorkersShortOfDescriptors, TheRunEndsAsWithoutWorkers) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks need free descriptors.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  // A few descriptors left beside those open, each count more than once:
  // without the run's second try, a run with workers broke off (too many
  // open files) in most of them.
  for (const int spare : {3, 4, 5, 6, 8, 3, 4, 5}) {
    SCOPED_TRACE(std::to_string(spare) + " descriptors to spare");
    const Outcome alone = RunShort(1, spare);
    ASSERT_EQ(alone.error, "") << "the run without workers must complete";
    const Outcome with_workers = RunShort(8, spare);
    EXPECT_EQ(with_workers.error, "");
    EXPECT_EQ(with_workers.lines, alone.lines);
    EXPECT_EQ(with_workers.left, alone.left);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace dupereap
#endif  // _WIN32
