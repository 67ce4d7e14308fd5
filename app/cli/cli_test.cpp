// Runs the built dupereap-cli on real temporary folders and checks its
// output, its exit status and what it leaves on disk: the log, the options,
// misuse, a lost standard output, Ctrl-C, few file descriptors. On Windows
// the cases of POSIX alone (signals, file descriptors, /dev/full, names
// Windows forbids) are left out.
#include <regex>

#include "app/cli/cli_fixture.h"

namespace {

using namespace dupereap::cli::testing;

TEST_F(CliTest, CompletedRunErasesDuplicatesAndPrintsTheLog) {
  // To a pipe and to a regular file: the buffering differs, the log does not.
  for (const bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "to a file" : "to a pipe");
    TearDown();
    SetUp();
    const fs::path ref = Dir("ref"), sweep = Dir("sweep");
    Write("ref/A.TXT", "same bytes");
    Write("sweep/A.TXT", "same bytes");
    Write("sweep/B.TXT", "other bytes");
    const std::string log_file = (root_ / "log.txt").string();
    StdoutSetup setup;
    if (to_file) setup.path = log_file.c_str();
    Outcome o = RunCli({ref.string(), sweep.string()}, {}, setup);
    EXPECT_EQ(o.status, 0) << o.err;
    if (to_file) {
      EXPECT_EQ(o.out, "");
      std::ifstream in(log_file, std::ios::binary);
      o.lines = Lines(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    const std::vector<std::string> expected = {
        "処理を開始します",
        "比較元ファイル検索中",
        "比較元1件検索しました",
        "削除対象ファイル検索中",
        "削除対象2件検索しました",
        Dos(ref) + "\\A.TXTと" + Dos(sweep) + "\\A.TXTは同じファイルです",
        Dos(sweep) + "\\A.TXTを削除しました",
        "終了しました",
    };
    EXPECT_EQ(o.lines, expected);
    // Not a terminal: no progress line, only the summary.
    EXPECT_EQ(o.err.find('\r'), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
    EXPECT_TRUE(fs::exists(sweep / "B.TXT"));
    EXPECT_TRUE(fs::exists(ref / "A.TXT"));
  }
}

TEST_F(CliTest, RelativeFoldersAreResolvedFromTheWorkingDirectory) {
  Dir("ref");
  Dir("sweep");
  Write("ref/X", "1");
  Write("sweep/X", "1");
  const fs::path cwd = fs::current_path();
  fs::current_path(root_);
  Outcome o = RunCli({"ref", "./sweep"});
  fs::current_path(cwd);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(root_ / "sweep/X"));
}

// The folders reach the tool as given, blanks, Japanese names and a last
// separator and all (on Windows through the wide command line, where a
// backslash before the closing quote is the classic trap), and the log shows
// their Shift-JIS names in UTF-8.
TEST_F(CliTest, FolderNamesReachTheToolAsGiven) {
  const std::string separator = fs::path("/").make_preferred().string();
  const struct {
    std::string name;
    std::string after;  // what follows the folder's path on the command line
  } cases[] = {
      {"資料 ｶﾀｶﾅ", ""},
      {"資料 ｶﾀｶﾅ", separator},
      {"①～", separator + separator},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + c.after);
    TearDown();
    SetUp();
    const fs::path ref = Dir(c.name), sweep = Dir("sweep " + c.name);
    Write(c.name + "/A.TXT", "same");
    Write("sweep " + c.name + "/A.TXT", "same");
    const Outcome o =
        RunCli({ref.string() + c.after, sweep.string() + c.after});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.lines.size(), 8u) << o.out << o.err;
    EXPECT_EQ(o.lines[5], Dos(ref) + "\\A.TXTと" + Dos(sweep) +
                              "\\A.TXTは同じファイルです");
    EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
  }
}

#ifdef _WIN32
// The Recycle Bin tells no path of what it took: --trash is refused before
// anything is touched.
TEST_F(CliTest, TrashIsRefusedWhereTheSystemHasNone) {
  Write("ref/A.TXT", "same");
  const fs::path duplicate = Write("sweep/A.TXT", "same");
  const Outcome o =
      RunCli({"--trash", Dir("ref").string(), Dir("sweep").string()});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(Lines(o.err).front(),
            "dupereap-cli: --trash is not available on this system");
  EXPECT_TRUE(fs::exists(duplicate));
}

// Only the attributes hide a file on Windows: a name beginning with "." is
// an ordinary name, its duplicate erased without --force.
TEST_F(CliTest, DotNamesAreOrdinaryNames) {
  if (UnderWine()) {
    GTEST_SKIP() << "Wine shows every name beginning with \".\" as hidden, "
                    "whatever its attributes say, and no reset clears it";
  }
  Write("ref/A.TXT", "same");
  const fs::path dotted = Write("sweep/.A.TXT", "same");
  const Outcome o = RunCli({Dir("ref").string(), Dir("sweep").string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(dotted));
}
#endif

TEST_F(CliTest, OptionsSetTheCheckBoxes) {
  struct Case {
    std::vector<std::string> options;
    bool sub_file_left;   // sweep/SUB/D.TXT, a duplicate of ref/D.TXT
    bool read_only_left;  // sweep/R.TXT, read-only duplicate of ref/R.TXT
    bool sub_folder_left;
    const char* reference_count;
  };
  const Case cases[] = {
      {{}, false, true, true, "比較元3件検索しました"},
      {{"--no-sweep-subfolders"}, true, true, true, "比較元3件検索しました"},
      {{"--no-reference-subfolders"},
       false,
       true,
       true,
       "比較元2件検索しました"},
      {{"--force"}, false, false, true, "比較元3件検索しました"},
      {{"--remove-empty-folders"}, false, true, false, "比較元3件検索しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TearDown();
    SetUp();
    const fs::path ref = Dir("ref"), sweep = Dir("sweep");
    Write("ref/D.TXT", "dup");
    Write("ref/R.TXT", "read only");
    Write("ref/DEEP/Z.TXT", "only in a reference subfolder");
    Write("sweep/SUB/D.TXT", "dup");
    fs::path r = Write("sweep/R.TXT", "read only");
    fs::permissions(r, fs::perms::owner_write, fs::perm_options::remove);
    std::vector<std::string> args = c.options;
    args.push_back(ref.string());
    args.push_back(sweep.string());
    Outcome o = RunCli(args);
    // A read-only duplicate left: the run tells its caller with 3.
    EXPECT_EQ(o.status, c.read_only_left ? 3 : 0) << o.err;
    ASSERT_GE(o.lines.size(), 3u);
    EXPECT_EQ(o.lines[2], c.reference_count);
    EXPECT_EQ(fs::exists(sweep / "SUB/D.TXT"), c.sub_file_left);
    EXPECT_EQ(fs::exists(sweep / "R.TXT"), c.read_only_left);
    EXPECT_EQ(fs::exists(sweep / "SUB"), c.sub_folder_left);
  }
}

// However many threads work ahead, the run prints the same log and leaves
// the same files.
TEST_F(CliTest, JobsChangeNothingOfTheRun) {
  std::vector<std::string> logs;
  const std::vector<std::vector<std::string>> job_options = {
      {"--jobs=1"}, {"-j2"}, {"--jobs", "8"}};
  for (const std::vector<std::string>& jobs : job_options) {
    TearDown();
    SetUp();
    const fs::path ref = Dir("ref"), sweep = Dir("sweep");
    // Under Wine, whose every file call is a round trip to its server, a
    // third of the files.
    const int files = UnderWine() ? 20 : 60;
    for (int i = 0; i < files; ++i) {
      const std::string bytes = "file " + std::to_string(i % 7);
      Write("ref/R" + std::to_string(i), bytes);
      Write("sweep/S" + std::to_string(i % 3) + "/F" + std::to_string(i),
            i % 5 == 0 ? bytes + "!" : bytes);
    }
    std::vector<std::string> args = jobs;
    args.push_back(ref.string());
    args.push_back(sweep.string());
    Outcome o = RunCli(args);
    EXPECT_EQ(o.status, 0) << o.err;
    // Each run has a folder of its own: the logs agree but for its name.
    logs.push_back(std::regex_replace(
        o.out, std::regex("dupereap-cli-test-[0-9]+-[0-9]+"), "ROOT"));
    EXPECT_EQ(fs::exists(sweep / "S0/F0"), true);
    EXPECT_EQ(fs::exists(sweep / "S1/F1"), false);
  }
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_NE(logs[0].find("ROOT"), std::string::npos);
  EXPECT_TRUE(logs[1] == logs[0]) << logs[1];
  EXPECT_TRUE(logs[2] == logs[0]) << logs[2];
}

TEST_F(CliTest, MisuseAndMissingFoldersExitTwoBeforeAnything) {
  const fs::path ref = Dir("ref");
  Write("ref/A", "x");
  fs::path sweep_file = Write("sweep/A", "x");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {ref.string()},
      {ref.string(), (root_ / "sweep").string(), "third"},
      {"--bogus", ref.string(), (root_ / "sweep").string()},
      {"--jobs", "0", ref.string(), (root_ / "sweep").string()},
      {"-j", "x", ref.string(), (root_ / "sweep").string()},
      {"--jobs=2000", ref.string(), (root_ / "sweep").string()},
      {ref.string(), (root_ / "sweep").string(), "--jobs"},
      {ref.string(), (root_ / "missing").string()},
      {(root_ / "missing").string(), (root_ / "sweep").string()},
      {ref.string(), sweep_file.string()},  // a file, not a folder
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Outcome o = RunCli(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("dupereap-cli:"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::exists(sweep_file));
  }
}

TEST_F(CliTest, FolderWithoutDosFormIsRefused) {
#ifdef _WIN32
  // Windows forbids what DOS forbids; a name without a Shift-JIS form is
  // left out of the DOS view all the same.
  const std::string name = "caf\xC3\xA9";
#else
  // A name that holds a byte DOS forbids is left out of the DOS view.
  const std::string name = "odd*name";
#endif
  const fs::path odd = Dir(name);
  Write(name + "/A", "x");
  Write("ref/A", "x");
  Outcome o = RunCli({(root_ / "ref").string(), odd.string()});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(fs::exists(odd / "A"));
}

TEST_F(CliTest, LostStandardOutputStopsTheRunBeforeItsNextErasure) {
  // Every erasure must be told to the log's reader before the next one
  // starts; once the output refuses a write the run erases nothing more.
  constexpr int kFiles = 200;
  struct Case {
    const char* name;
    StdoutSetup setup;
    // The reader takes what it can and goes away while the run is under way.
    bool reader_leaves_mid_run;
    const char* cause;
  };
  const Case cases[] = {
      {"no reader from the start", {.reader_gone = true}, false, "Broken pipe"},
#ifndef _WIN32
      // Windows has no full device, and no way to hold the tool still
      // while the reader empties its pipe and leaves.
      {"a full disk", {.path = "/dev/full"}, false, "No space left on device"},
      // One page of pipe: the tool blocks on its log with most of the sweep
      // ahead of it.
      {"the reader leaves", {.pipe_capacity = 4096}, true, "Broken pipe"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const fs::path ref = Dir("ref"), sweep = Dir("sweep");
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "F" + std::to_string(i);
      Write("ref/" + name, "contents of " + name);
      Write("sweep/" + name, "contents of " + name);
    }
    std::string received;
#ifdef _WIN32
    const std::function<void(HANDLE, HANDLE&)> reader;
#else
    std::function<void(pid_t, int&)> reader;
    if (c.reader_leaves_mid_run) {
      reader = [&received](pid_t pid, int& out) {
        // Waits until the log has half filled the pipe, then holds the tool
        // still while taking every byte it has written and closing: what
        // the reader got is then exactly what reached it.
        // A tool that holds its lines back may never get there: the reader
        // then leaves all the same, after a while.
        const int capacity = fcntl(out, F_GETPIPE_SZ);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int available = 0;
        while (ioctl(out, FIONREAD, &available) == 0 &&
               available < capacity / 2 &&
               std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        EXPECT_GE(available, capacity / 2) << "the log never reached the pipe";
        kill(pid, SIGSTOP);
        int wstatus = 0;
        ASSERT_EQ(waitpid(pid, &wstatus, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(wstatus));
        fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(out, buffer, sizeof buffer)) > 0;) {
          received.append(buffer, static_cast<size_t>(n));
        }
        close(out);
        out = -1;
        kill(pid, SIGCONT);
      };
    }
#endif
    Outcome o = RunCli({ref.string(), sweep.string()}, reader, c.setup);
    EXPECT_EQ(o.status, 1);
    // First the cause; a run that got past its scans ends with its summary.
    EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1),
              std::string("dupereap-cli: standard output cannot be "
                          "written (") +
                  c.cause + "): the run was stopped before its next erasure\n");

    const std::vector<std::string> lines = Lines(received);
    std::set<std::string> told_erased;
    std::string last_pair;
    for (const std::string& line : lines) {
      const std::string erased = "を削除しました", pair = "は同じファイルです";
      if (line.ends_with(erased)) {
        told_erased.insert(line.substr(0, line.size() - erased.size()));
      } else if (line.ends_with(pair)) {
        last_pair = line;
      }
    }
    size_t erased = 0;
    std::vector<std::string> erased_untold;
    for (int i = 0; i < kFiles; ++i) {
      const fs::path file = sweep / ("F" + std::to_string(i));
      const std::string dos = Dos(file);
      const bool told = told_erased.count(dos) > 0;
      EXPECT_TRUE(fs::exists(ref / file.filename()));
      if (fs::exists(file)) {
        EXPECT_FALSE(told) << dos;
        continue;
      }
      ++erased;
      // Erased and not told is allowed only for the last pair the reader
      // saw: its erasure line was still on its way when the pipe closed.
      if (!told && !last_pair.ends_with(dos + "は同じファイルです")) {
        erased_untold.push_back(dos);
      }
    }
    EXPECT_TRUE(erased_untold.empty())
        << erased_untold.size() << " files erased after the log was lost, "
        << "such as " << erased_untold.front();
    if (c.reader_leaves_mid_run) {
      EXPECT_GT(erased, 0u);
      EXPECT_LT(erased, static_cast<size_t>(kFiles) / 2);
      EXPECT_LE(erased, told_erased.size() + 1);
      // Broken off after its scans: the summary counts what went.
      EXPECT_NE(o.err.find("\ndupereap-cli: erased " + std::to_string(erased) +
                           " duplicate"),
                std::string::npos)
          << o.err;
    } else {
      EXPECT_EQ(erased, 0u);
      // Broken off at its first line: nothing was listed, nothing to sum up.
      EXPECT_EQ(o.err.find("dupereap-cli: listed"), std::string::npos) << o.err;
    }
  }
}

// On Windows the interrupt is the console's Ctrl-Break, the one event a
// console sends to a process group of its own, taken by the handler of
// Ctrl-C.
TEST_F(CliTest, InterruptIsTheStopRequest) {
#ifdef _WIN32
  if (UnderWine()) {
    GTEST_SKIP() << "Wine sends no console event to a program started "
                    "without a terminal (GenerateConsoleCtrlEvent fails "
                    "with ERROR_INVALID_ACCESS)";
  }
#endif
  // Enough duplicates that the log outgrows the pipe: the tool blocks on its
  // output while most of the sweep is still ahead, and the interrupt sent
  // then is taken at the next yield.
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  constexpr int kFiles = 1200;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(i);
    Write("ref/" + name, std::string(static_cast<size_t>(i + 1), 'x'));
    Write("sweep/" + name, std::string(static_cast<size_t>(i + 1), 'x'));
  }
#ifdef _WIN32
  StdoutSetup setup;
  setup.pipe_capacity = 4096;
  setup.own_console_group = true;
  Outcome o = RunCli(
      {ref.string(), sweep.string()},
      [](HANDLE process, HANDLE& out) {
        for (int waiting = 0;; ++waiting) {
          DWORD available = 0;
          PeekNamedPipe(out, nullptr, 0, nullptr, &available, nullptr);
          if (available > 4096 - 512) break;
          ASSERT_LT(waiting, 60000) << "the tool never filled its output";
          Sleep(1);
        }
        ASSERT_TRUE(
            GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, GetProcessId(process)))
            << GetLastError();
      },
      setup);
#else
  Outcome o = RunCli({ref.string(), sweep.string()}, [](pid_t pid, int& out) {
    const int capacity = fcntl(out, F_GETPIPE_SZ);
    for (int waiting = 0;; ++waiting) {
      int available = 0;
      ioctl(out, FIONREAD, &available);
      if (available > capacity - 4096) break;
      ASSERT_LT(waiting, 600000) << "the tool never filled its output";
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(pid, SIGINT);
  });
#endif
  EXPECT_EQ(o.status, 130) << o.err;
  const auto stop =
      std::find(o.lines.begin(), o.lines.end(), "処理を中止します");
  ASSERT_NE(stop, o.lines.end());
  EXPECT_EQ(o.lines.back(), "終了しました");
  size_t left = 0;
  for (const auto& entry : fs::directory_iterator(sweep)) {
    (void)entry;
    ++left;
  }
  EXPECT_GT(left, 0u);
  EXPECT_LT(left, static_cast<size_t>(kFiles));
}

TEST_F(CliTest, HelpAndVersion) {
  Outcome help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: dupereap-cli"), std::string::npos);
  Outcome version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out,
            std::string("dupereap-cli ") + DUPEREAP_VERSION + "\n");
}

#ifndef _WIN32
// Short of file descriptors, the tool says so, whichever step runs out
// first: never "no DOS form" for a folder it could not read, never a crash.
TEST_F(CliTest, FewFileDescriptorsAreReportedAsSuch) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks need free descriptors (they probe memory
  // through a pipe), so the tool built with them cannot run with none left.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  Write("ref/a/b/one", "same");
  for (int limit = 4; limit <= 9; ++limit) {
    SCOPED_TRACE("open files at most " + std::to_string(limit));
    Write("sweep/a/b/one", "same");
    StdoutSetup setup;
    setup.max_open_files = limit;
    const Outcome o =
        RunCli({Dir("ref").string(), Dir("sweep").string()}, {}, setup);
    EXPECT_TRUE(o.status == 0 || o.status == 1 || o.status == 2)
        << o.status << ": " << o.err;
    EXPECT_EQ(o.err.find("no DOS form"), std::string::npos) << o.err;
    if (o.status != 0) {
      EXPECT_NE(o.err.find("オープンしたファイルが多すぎます"),
                std::string::npos)
          << o.err;
    }
  }
}
#endif

// The summary on standard error, checked against what the run did on disk:
// two duplicates erased (their bytes by their sizes), a read-only one that
// could not be, the two folders the erasure left empty, and one entry the
// DOS view leaves out for each cause a test can make.

}  // namespace
