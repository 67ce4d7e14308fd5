// The run with workers short of file descriptors: the workers take only
// what the run can spare, and give up what they cannot get, so that the run
// ends as the run without workers does (the same log, the same files left,
// exit 0) where that one completes.
#include "app/cli/cli_fixture.h"

namespace dupereap::cli::testing {
namespace {

// A few hundred duplicate pairs of one size past one block (so that every
// comparison holds two files open a while, and the digests are taken) in a
// few folders, the reference's bytes left apart by their first bytes.
class CliWorkersTest : public CliTest {
 protected:
  static constexpr int kPairs = 300;

  void WriteTree(const std::string& sweep) {
    const std::string tail(40000, 'w');
    for (int i = 0; i < kPairs; ++i) {
      const std::string folder = "/d" + std::to_string(i % 4) + "/";
      const std::string bytes = std::to_string(100000 + i) + tail;
      if (!fs::exists(Host("ref" + folder + std::to_string(i)))) {
        Write("ref" + folder + std::to_string(i), bytes);
      }
      Write(sweep + folder + std::to_string(i), bytes);
    }
  }
  std::set<std::string> FilesBelow(const std::string& relative) const {
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(Host(relative))) {
      if (e.is_regular_file()) {
        left.insert(fs::relative(e.path(), Host(relative)).string());
      }
    }
    return left;
  }
  // The log with the sweep folder's own name made the same for both runs.
  static std::vector<std::string> Unnamed(std::vector<std::string> lines,
                                          const std::string& name) {
    for (std::string& line : lines) {
      for (size_t at; (at = line.find(name)) != std::string::npos;) {
        line.replace(at, name.size(), "SWEEP");
      }
    }
    return lines;
  }
};

TEST_F(CliWorkersTest, FewDescriptorsEndTheRunAsWithoutWorkers) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks need free descriptors.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  // Each limit a few times: without the workers' budget a run broke off
  // in most of them, though not in each.
  for (const int limit : {10, 12, 16, 10, 12, 16, 10, 12, 16}) {
    SCOPED_TRACE("open files at most " + std::to_string(limit));
    StdoutSetup setup;
    setup.max_open_files = limit;
    std::map<std::string, Outcome> runs;
    for (const std::string jobs : {"1", "8"}) {
      const std::string sweep = "sweep" + jobs;
      fs::remove_all(Host(sweep));
      WriteTree(sweep);
      const Outcome o = RunCli(
          {"--jobs", jobs, Dir("ref").string(), Dir(sweep).string()}, {},
          setup);
      EXPECT_EQ(o.status, 0) << "--jobs " << jobs << ": " << o.err;
      EXPECT_EQ(FilesBelow(sweep), std::set<std::string>{}) << "--jobs " << jobs;
      EXPECT_EQ(FilesBelow("ref").size(), static_cast<size_t>(kPairs));
      runs[jobs] = o;
    }
    EXPECT_EQ(Unnamed(runs["8"].lines, "sweep8"),
              Unnamed(runs["1"].lines, "sweep1"));
    EXPECT_EQ(runs["1"].lines.size(), static_cast<size_t>(kPairs) * 2 + 6);
    if (HasFailure()) break;
  }
}

// The default --jobs the help tells is the one a run takes (main sets
// DefaultJobs() of engine/run_jobs.h: 8, or the machine's threads where
// fewer, none below 4), by its rule and on this machine; the help's lines
// joined as a reader reads them.
TEST_F(CliTest, HelpTellsTheDefaultJobsTheRunTakes) {
  const Outcome help = RunCli({"--help"});
  ASSERT_EQ(help.status, 0);
  std::string text;
  for (const std::string& line : help.lines) {
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) text += " " + line.substr(start);
  }
  EXPECT_EQ(text.find("default 1"), std::string::npos) << text;
  const unsigned threads = std::thread::hardware_concurrency();
  const unsigned here = threads < 4 ? 1 : std::min(threads, 8u);
  EXPECT_NE(text.find("(default: 8, or the hardware threads where fewer; "
                      "1, none, below 4 threads; here " +
                      std::to_string(here) +
                      "; fewer when file descriptors run short)"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace dupereap::cli::testing
