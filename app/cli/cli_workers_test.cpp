// The run with workers short of file descriptors: the workers take only
// what the run can spare, and give up what they cannot get, so that the run
// ends as the run without workers does (the same log, the same files left,
// exit 0) where that one completes. The default of --jobs as the help
// tells it. Folders the scans cannot read, told in the summary, by
// --verbose and in --json, with the log as it was.
#include <grp.h>
#include <pwd.h>

#include "app/cli/cli_fixture.h"
#include "app/cli/cli_json_reader_fixture.h"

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
      const Outcome o =
          RunCli({"--jobs", jobs, Dir("ref").string(), Dir(sweep).string()}, {},
                 setup);
      EXPECT_EQ(o.status, 0) << "--jobs " << jobs << ": " << o.err;
      EXPECT_EQ(FilesBelow(sweep), std::set<std::string>{})
          << "--jobs " << jobs;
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

// A folder its user may not read (mode 000; root reads any, so the tool
// runs as nobody, on a tree nobody owns), on either side: the run goes on
// past it as before, the summary counts it, --verbose names it, --json has
// an object for it and counts it at the end; the log is the one of the
// same disk without those folders.
TEST_F(CliTest, FoldersThatCannotBeReadAreTold) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the tool as nobody";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A", "same");
  Write("ref/SHUT/B", "bees");
  Write("sweep/A", "same");
  Write("sweep/SHUT/A", "same");
  Write("sweep/OPEN/B", "bees");
  Write("sweep/OPEN/A", "same");
  const auto own = [&](const fs::path& root) {
    ASSERT_EQ(chown(root.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      ASSERT_EQ(lchown(e.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
  };
  own(ref);
  own(sweep);
  StdoutSetup as_nobody;
  as_nobody.user_id = static_cast<int>(nobody->pw_uid);
  as_nobody.group_id = static_cast<int>(nobody->pw_gid);
  const auto shut = [&](bool closed) {
    for (const fs::path& folder : {Host("ref/SHUT"), Host("sweep/SHUT")}) {
      fs::permissions(folder, closed ? fs::perms::none : fs::perms::owner_all,
                      fs::perm_options::replace);
    }
  };
  const std::string ref_shut = Host("ref/SHUT").string();
  const std::string sweep_shut = Host("sweep/SHUT").string();

  shut(true);
  const Outcome o =
      RunCli({"--dry-run", "-v", ref.string(), sweep.string()}, {}, as_nobody);
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> err = Lines(o.err);
  const auto has = [&](const std::string& line) {
    return std::find(err.begin(), err.end(), line) != err.end();
  };
  EXPECT_TRUE(
      has("dupereap-cli: 2 folders could not be read, their files "
          "not listed: 2 access denied"))
      << o.err;
  EXPECT_TRUE(has("dupereap-cli: not read (access denied): " + ref_shut))
      << o.err;
  EXPECT_TRUE(has("dupereap-cli: not read (access denied): " + sweep_shut))
      << o.err;

  // Without --verbose the count, not the names.
  const Outcome plain =
      RunCli({"--dry-run", ref.string(), sweep.string()}, {}, as_nobody);
  EXPECT_NE(plain.err.find("2 folders could not be read"), std::string::npos)
      << plain.err;
  EXPECT_EQ(plain.err.find("not read ("), std::string::npos) << plain.err;
  EXPECT_EQ(plain.lines, o.lines);

  const Outcome json = RunCli(
      {"--dry-run", "--json", ref.string(), sweep.string()}, {}, as_nobody);
  EXPECT_EQ(json.status, 0) << json.err;
  std::vector<std::string> told;
  int64_t counted = -1;
  for (const std::string& line : json.lines) {
    const std::optional<JsonValue> v = JsonReader::Read(line);
    ASSERT_TRUE(v) << line;
    if ((*v)["event"].text == "unreadable-folder") {
      EXPECT_EQ((*v)["cause"].text, "access-denied") << line;
      EXPECT_EQ((*v)["code"].number, 5) << line;
      EXPECT_EQ((*v)["path"].text,
                Dos(Host((*v)["host_path"].text == ref_shut ? "ref/SHUT"
                                                            : "sweep/SHUT")))
          << line;
      told.push_back((*v)["host_path"].text);
    }
    if ((*v)["event"].text == "summary") {
      counted = (*v)["folders_not_read"].number;
    }
  }
  EXPECT_EQ(told, (std::vector<std::string>{ref_shut, sweep_shut}));
  EXPECT_EQ(counted, 2);

  // The log is that of the disk without the folders.
  shut(false);
  fs::rename(Host("ref/SHUT"), Host("ref.shut"));
  fs::rename(Host("sweep/SHUT"), Host("sweep.shut"));
  const Outcome without =
      RunCli({"--dry-run", ref.string(), sweep.string()}, {}, as_nobody);
  EXPECT_EQ(o.lines, without.lines);
  EXPECT_EQ(without.err.find("could not be read"), std::string::npos)
      << without.err;
  fs::rename(Host("ref.shut"), Host("ref/SHUT"));
  fs::rename(Host("sweep.shut"), Host("sweep/SHUT"));

  // The run itself goes on past them, and touches nothing of theirs.
  shut(true);
  const Outcome real = RunCli({ref.string(), sweep.string()}, {}, as_nobody);
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_NE(real.err.find("2 folders could not be read"), std::string::npos)
      << real.err;
  shut(false);
  EXPECT_FALSE(fs::exists(Host("sweep/A")));
  EXPECT_FALSE(fs::exists(Host("sweep/OPEN/A")));
  EXPECT_TRUE(fs::exists(Host("sweep/OPEN/B")));  // its twin was not read
  EXPECT_TRUE(fs::exists(Host("sweep/SHUT/A")));
  EXPECT_TRUE(fs::exists(Host("ref/SHUT/B")));
}

}  // namespace
}  // namespace dupereap::cli::testing
