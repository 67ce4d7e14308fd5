// Runs the built dupereap-cli on real temporary folders and checks its
// output, its exit status and what it leaves on disk (the runner itself is
// app/cli/cli_runner.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_runner.h"

namespace {

namespace fs = std::filesystem;
using dupereap::cli::testing::Lines;
using dupereap::cli::testing::Outcome;
using dupereap::cli::testing::ReadAll;
using dupereap::cli::testing::RunCli;
using dupereap::cli::testing::StdoutSetup;

// A fresh folder below /tmp whose name has a DOS form.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    root_ =
        fs::path("/tmp") / ("dupereap-cli-test-" + std::to_string(getpid()) +
                            "-" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Write(const std::string& relative, const std::string& bytes) {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path Dir(const std::string& relative) {
    fs::path p = root_ / relative;
    fs::create_directories(p);
    return p;
  }
  // The DOS form the tool shows for a host path below the root: drive c: on
  // "/", the folder view's part in lower case.
  std::string Dos(const fs::path& host) const {
    std::string s = "c:" + host.string();
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
  }

  fs::path root_;
};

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
    const fs::path log_file = root_ / "log.txt";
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
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_GE(o.lines.size(), 3u);
    EXPECT_EQ(o.lines[2], c.reference_count);
    EXPECT_EQ(fs::exists(sweep / "SUB/D.TXT"), c.sub_file_left);
    EXPECT_EQ(fs::exists(sweep / "R.TXT"), c.read_only_left);
    EXPECT_EQ(fs::exists(sweep / "SUB"), c.sub_folder_left);
  }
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
  // A name that holds a byte DOS forbids is left out of the DOS view.
  const fs::path odd = Dir("odd*name");
  Write("odd*name/A", "x");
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
      {"a full disk", {.path = "/dev/full"}, false, "No space left on device"},
      // One page of pipe: the tool blocks on its log with most of the sweep
      // ahead of it.
      {"the reader leaves", {.pipe_capacity = 4096}, true, "Broken pipe"},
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

TEST_F(CliTest, InterruptIsTheStopRequest) {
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
    const Outcome o = RunCli({Dir("ref"), Dir("sweep")}, {}, setup);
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

// The summary on standard error, checked against what the run did on disk:
// two duplicates erased (their bytes by their sizes), a read-only one that
// could not be, the two folders the erasure left empty, and one entry the
// DOS view leaves out for each cause a test can make.
TEST_F(CliTest, SummaryCountsWhatTheRunDidOnDisk) {
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A.TXT", "alpha");
  Write("ref/B", std::string(1500, 'b'));
  Write("ref/R", "read only");
  Write("sweep/A.TXT", "alpha");
  Write("sweep/SUB/DEEP/B", std::string(1500, 'b'));
  fs::permissions(Write("sweep/R", "read only"), fs::perms::owner_write,
                  fs::perm_options::remove);
  Write("sweep/KEEP", "no duplicate");
  Write("sweep/caf\xC3\xA9", "alpha");  // é: no Shift-JIS form
  Write("sweep/a:b", "alpha");          // ':' is forbidden in DOS
  Write("sweep/X", "alpha");            // X and x: a case collision
  Write("sweep/x", "alpha");
  fs::create_symlink("A.TXT", sweep / "lnk");
  ASSERT_EQ(mkfifo((sweep / "fifo").c_str(), 0644), 0);
  std::map<fs::path, uintmax_t> sizes;
  std::set<fs::path> folders;
  for (const auto& e : fs::recursive_directory_iterator(sweep)) {
    if (e.is_directory()) folders.insert(e.path());
    if (e.is_regular_file()) sizes[e.path()] = e.file_size();
  }

  Outcome o = RunCli({"--remove-empty-folders", ref, sweep});
  EXPECT_EQ(o.status, 0) << o.err;
  int erased = 0;
  uintmax_t freed = 0;
  for (const auto& [path, size] : sizes) {
    if (fs::exists(fs::symlink_status(path))) continue;
    ++erased;
    freed += size;
  }
  const auto removed =
      std::count_if(folders.begin(), folders.end(),
                    [](const fs::path& p) { return !fs::exists(p); });
  EXPECT_EQ(erased, 2);
  EXPECT_EQ(freed, 1505u);
  EXPECT_EQ(removed, 2);
  EXPECT_TRUE(fs::exists(sweep / "R"));
  EXPECT_EQ(std::count(o.lines.begin(), o.lines.end(),
                       Dos(sweep) + "\\Rを削除できませんでした"),
            1);
  EXPECT_EQ(o.err,
            "dupereap-cli: listed 3 reference files and 4 sweep files\n"
            "dupereap-cli: erased 2 duplicates, 1.5 kB freed (1,505 bytes); "
            "1 erasure failed; 2 folders removed\n"
            "dupereap-cli: 6 entries left out of the DOS view: 1 without a "
            "Shift-JIS form; 1 with a name DOS forbids; 2 in case collisions; "
            "2 links, FIFOs, sockets or devices\n");
}

TEST_F(CliTest, QuietLeavesTheSummaryOutAndVerboseListsEachLeftOutEntry) {
  // REFERENCE inside SWEEP: its folder is listed from both sides, and its
  // entries left out count once.
  const fs::path sweep = Dir("sweep"), ref = Dir("sweep/ref");
  Write("sweep/ref/A", "same");
  Write("sweep/ref/caf\xC3\xA9", "x");
  Write("sweep/ref/a|b", "x");
  Write("sweep/B", "same");
  Write("sweep/\xF0\x9F\x98\x80", "x");  // an emoji
  Write("sweep/new\nline", "x");         // listed with the line end escaped
  fs::create_symlink("B", sweep / "to B");
  const std::string summary =
      "dupereap-cli: listed 1 reference file and 2 sweep files\n"
      "dupereap-cli: erased 1 duplicate, 4 bytes freed; 0 erasures failed; "
      "0 folders removed\n"
      "dupereap-cli: 5 entries left out of the DOS view: 2 without a "
      "Shift-JIS form; 2 with a name DOS forbids; 1 link, FIFO, socket or "
      "device\n";
  // Sorted by the bytes of the host paths.
  const auto left_out = [&sweep](const std::string& cause,
                                 const std::string& relative) {
    return "dupereap-cli: left out (" + cause + "): " + sweep.string() + "/" +
           relative + "\n";
  };
  const std::string each = left_out("a name DOS forbids", "new\\x0Aline") +
                           left_out("a name DOS forbids", "ref/a|b") +
                           left_out("no Shift-JIS form", "ref/caf\xC3\xA9") +
                           left_out("link, FIFO, socket or device", "to B") +
                           left_out("no Shift-JIS form", "\xF0\x9F\x98\x80");
  struct Case {
    std::vector<std::string> options;
    std::string err;
  };
  const Case cases[] = {
      {{}, summary},
      {{"--quiet"}, ""},
      {{"-q"}, ""},
      {{"--verbose"}, summary + each},
      {{"-v"}, summary + each},
      {{"-v", "-q"}, ""},  // the later one counts
      {{"-q", "-v"}, summary + each},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    Write("sweep/B", "same");
    std::vector<std::string> args = c.options;
    args.push_back(ref.string());
    args.push_back(sweep.string());
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, c.err);
    EXPECT_FALSE(fs::exists(sweep / "B"));
    EXPECT_EQ(o.lines.back(), "終了しました");
  }
}

// On a terminal, the progress line tells the files listed so far while the
// scans run. The tool's standard output is a pipe filled to just the room
// for the two lines before the reference side's count: the tool then waits
// on that line, between its scans, for longer than the line's interval, so
// that the sweep scan's first yield shows the reference side's whole count.
TEST_F(CliTest, ProgressLineShowsTheListingOnATerminal) {
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A", "same");
  Write("ref/SUB/B", "other");
  Write("ref/SUB/C", "third");
  Write("sweep/A", "same");
  Write("sweep/D", "fourth");
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  const int far_end = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(far_end, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(far_end, &raw), 0);
  cfmakeraw(&raw);  // the bytes as written, no line ends turned into CR LF
  ASSERT_EQ(tcsetattr(far_end, TCSANOW, &raw), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(fcntl(out[0], F_SETPIPE_SZ, 4096), 4096);
  const std::string room_for = "処理を開始します\n比較元ファイル検索中\n";
  const std::string filler(4096 - room_for.size(), '.');
  ASSERT_EQ(write(out[1], filler.data(), filler.size()),
            static_cast<ssize_t>(filler.size()));

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(far_end, STDERR_FILENO);
    close(out[0]);
    close(terminal);
    const std::string program = DUPEREAP_CLI;
    execl(program.c_str(), program.c_str(), ref.c_str(), sweep.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(far_end);
  std::string shown;
  std::thread terminal_reader([&] {
    char buffer[4096];
    // EIO once the tool, the far end's last holder, has gone.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) {
      shown.append(buffer, static_cast<size_t>(n));
    }
  });
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int available = 0; ioctl(out[0], FIONREAD, &available) == 0 &&
                          available < 4096 &&
                          std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The reference scan is done by now and the tool waits on its next line.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const std::string log = ReadAll(out[0]);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  terminal_reader.join();
  close(terminal);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << shown;
  EXPECT_EQ(log.substr(0, filler.size()), filler);
  EXPECT_NE(log.find("比較元3件検索しました\n"), std::string::npos) << log;

  const std::string clear = "\r\033[K";
  const std::string first = clear + "listing: 0 reference files, 0 sweep files";
  const std::string between =
      clear + "listing: 3 reference files, 0 sweep files";
  const size_t at_first = shown.find(first);
  const size_t at_between = shown.find(between);
  EXPECT_NE(at_first, std::string::npos) << shown;
  EXPECT_NE(at_between, std::string::npos) << shown;
  EXPECT_LT(at_first, at_between) << shown;
  // At most one drawing per interval: the reference scan's second folder
  // came right after its first.
  EXPECT_EQ(shown.find("listing: 1 reference file,"), std::string::npos)
      << shown;
  // The sweep's progress takes the line over, its longer text cleared.
  EXPECT_NE(shown.find(clear + "  0% (0/2)", at_between), std::string::npos)
      << shown;
  // Cleared at the end: the summary starts a line of its own.
  const size_t at_summary =
      shown.find("dupereap-cli: listed 3 reference files");
  ASSERT_NE(at_summary, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(at_summary - clear.size(), clear.size()), clear)
      << shown;
  EXPECT_EQ(shown.find("listing:", at_summary), std::string::npos) << shown;
}

// A dry run prints the log of the run that follows it, and changes nothing
// on the disk: no erasure, no attribute reset, no folder removed.
TEST_F(CliTest, DryRunPrintsTheRunsLogAndChangesNothing) {
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A.TXT", "same bytes");
  Write("ref/R.TXT", "read only");
  Write("ref/H.TXT", "hidden one");
  Write("sweep/A.TXT", "same bytes");
  Write("sweep/B.TXT", "same bytez");
  Write("sweep/DEEP/ER/A.TXT", "same bytes");  // its folders go with it
  Write("sweep/KEPT/A.TXT", "same bytes");
  Write("sweep/KEPT/C.TXT", "keeps its folder");
  const fs::path read_only = Write("sweep/R.TXT", "read only");
  fs::permissions(read_only, fs::perms::owner_write, fs::perm_options::remove);
  const fs::path hidden = Write("sweep/.H.TXT", "hidden one");  // by its name
  // Everything of the tree that a change would show in.
  const auto disk = [&] {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const std::string path = entry.path().string();
      struct stat st {};
      EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
      char attrib[64];
      const ssize_t n =
          lgetxattr(path.c_str(), "user.DOSATTRIB", attrib, sizeof attrib);
      std::string bytes;
      if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      entries[path] = std::to_string(st.st_mode) + " " +
                      std::to_string(st.st_mtim.tv_nsec) + " " +
                      std::to_string(st.st_ctim.tv_sec) + "." +
                      std::to_string(st.st_ctim.tv_nsec) + " " +
                      (n >= 0 ? std::string(attrib, n) : "-") + " " + bytes;
    }
    return entries;
  };
  const std::vector<std::string> run = {"--force", "--remove-empty-folders",
                                        ref.string(), sweep.string()};
  const auto before = disk();
  std::vector<Outcome> previews;
  for (const char* option : {"--dry-run", "-n"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> args = run;
    args.insert(args.begin() + 1, option);
    previews.push_back(RunCli(args));
    EXPECT_EQ(previews.back().status, 0) << previews.back().err;
    EXPECT_EQ(disk(), before);
  }
  const Outcome real = RunCli(run);
  EXPECT_EQ(real.status, 0) << real.err;
  for (const Outcome& preview : previews) EXPECT_EQ(preview.lines, real.lines);
  // What the preview told of, the run did.
  EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
  EXPECT_FALSE(fs::exists(sweep / "DEEP"));
  EXPECT_FALSE(fs::exists(sweep / "KEPT/A.TXT"));
  EXPECT_FALSE(fs::exists(read_only));
  EXPECT_FALSE(fs::exists(hidden));
  EXPECT_TRUE(fs::exists(sweep / "KEPT/C.TXT"));
  EXPECT_TRUE(fs::exists(sweep / "B.TXT"));
}

}  // namespace
