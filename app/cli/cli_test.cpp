// Runs the built dupereap-cli on real temporary folders and checks its
// output, its exit status and what it leaves on disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::vector<std::string> lines;  // `out` split at line ends
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// Runs the tool with `args`; `before_read` runs with the child's pid and
// the read end of its standard output once it is started. `stdout_path`, when
// given, takes its standard output instead of the pipe.
Outcome RunCli(const std::vector<std::string>& args,
               const std::function<void(pid_t, int)>& before_read = {},
               const char* stdout_path = nullptr) {
  int out_pipe[2], err_pipe[2];
  EXPECT_EQ(pipe(out_pipe), 0);
  EXPECT_EQ(pipe(err_pipe), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (stdout_path != nullptr) {
      const int fd = open(stdout_path, O_WRONLY);
      dup2(fd, out_pipe[1]);
    }
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    std::vector<char*> argv;
    std::string program = DUPEREAP_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (before_read) before_read(pid, out_pipe[0]);
  Outcome o;
  std::thread err_reader([&] { o.err = ReadAll(err_pipe[0]); });
  o.out = ReadAll(out_pipe[0]);
  err_reader.join();
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  o.status =
      WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  std::istringstream in(o.out);
  for (std::string line; std::getline(in, line);) o.lines.push_back(line);
  return o;
}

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
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A.TXT", "same bytes");
  Write("sweep/A.TXT", "same bytes");
  Write("sweep/B.TXT", "other bytes");
  Outcome o = RunCli({ref.string(), sweep.string()});
  EXPECT_EQ(o.status, 0) << o.err;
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
  EXPECT_EQ(o.err, "");  // not a terminal: no progress line
  EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
  EXPECT_TRUE(fs::exists(sweep / "B.TXT"));
  EXPECT_TRUE(fs::exists(ref / "A.TXT"));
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

TEST_F(CliTest, ErrorThatBreaksTheRunOffGoesToStandardErrorWithStatusOne) {
  // Standard output on a full disk: the run's first plain append fails, as
  // a full log pane does, and the error box's text goes to standard error.
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A", "same");
  fs::path dup = Write("sweep/A", "same");
  Outcome o = RunCli({"--", ref.string(), sweep.string()}, {}, "/dev/full");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "行を挿入できません。\n");
  EXPECT_TRUE(fs::exists(dup));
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
  Outcome o = RunCli({ref.string(), sweep.string()}, [](pid_t pid, int out) {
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

}  // namespace
