// One folder seen twice, through a mount that gives its files other device
// numbers (or the same): the tool, as a user runs it, must not erase a file
// "against itself". Needs root to mount; each case is skipped with a message
// where the mount cannot be made.
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Outcome RunCli(const std::string& reference, const std::string& sweep) {
  const std::string command = Quoted(DUPEREAP_CLI) + " " + Quoted(reference) +
                              " " + Quoted(sweep) + " 2>&1";
  Outcome o;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return o;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) {
    o.out.append(buffer, n);
  }
  const int status = pclose(p);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

bool Succeeds(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CliMountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    char tmpl[] = "/tmp/dupereap-mounts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    top_ = tmpl;
    for (const char* d : {"real", "view", "lower", "upper", "work", "merged"}) {
      fs::create_directory(top_ / d);
    }
  }
  void TearDown() override {
    for (auto it = unmounts_.rbegin(); it != unmounts_.rend(); ++it) (*it)();
    if (!top_.empty()) fs::remove_all(top_);
  }

  // Three files of distinct contents in `folder`, each with no copy but
  // itself.
  void FillWithOriginals(const fs::path& folder) {
    for (int i = 1; i <= 3; ++i) {
      std::ofstream(folder / ("f" + std::to_string(i))) << "only copy " << i;
    }
  }
  // The three files are still there, whole, and nothing else is.
  void ExpectOriginalsKept(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f1", "f2", "f3"}));
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(ReadFile(folder / ("f" + std::to_string(i))),
                "only copy " + std::to_string(i));
    }
  }

  bool MountOverlay() {
    const std::string options = "lowerdir=" + (top_ / "lower").string() +
                                ",upperdir=" + (top_ / "upper").string() +
                                ",workdir=" + (top_ / "work").string();
    if (mount("overlay", (top_ / "merged").c_str(), "overlay", 0,
              options.c_str()) != 0) {
      return false;
    }
    unmounts_.push_back([this] { umount2((top_ / "merged").c_str(), MNT_DETACH); });
    return true;
  }

  fs::path top_;
  std::vector<std::function<void()>> unmounts_;
};

TEST_F(CliMountsTest, BindMountOfTheReferenceAsTheSweep) {
  FillWithOriginals(top_ / "real");
  if (mount((top_ / "real").c_str(), (top_ / "view").c_str(), nullptr, MS_BIND,
            nullptr) != 0) {
    GTEST_SKIP() << "bind mount refused here";
  }
  unmounts_.push_back([this] { umount2((top_ / "view").c_str(), MNT_DETACH); });
  for (bool view_is_sweep : {true, false}) {
    SCOPED_TRACE(view_is_sweep ? "view as the sweep" : "view as the reference");
    const fs::path view = top_ / "view", real = top_ / "real";
    const Outcome o = view_is_sweep ? RunCli(real, view) : RunCli(view, real);
    EXPECT_EQ(o.status, 0) << o.out;
    ExpectOriginalsKept(real);
  }
}

TEST_F(CliMountsTest, OverlayUpperFolderAndItsMergedView) {
  FillWithOriginals(top_ / "upper");
  if (!MountOverlay()) GTEST_SKIP() << "overlay mount refused here";
  for (bool merged_is_sweep : {true, false}) {
    SCOPED_TRACE(merged_is_sweep ? "merged as the sweep"
                                 : "merged as the reference");
    const fs::path merged = top_ / "merged", upper = top_ / "upper";
    const Outcome o =
        merged_is_sweep ? RunCli(upper, merged) : RunCli(merged, upper);
    // Every pair is refused, a second view of its reference: the run tells
    // its caller that duplicates were left (3).
    EXPECT_EQ(o.status, 3) << o.out;
    ExpectOriginalsKept(upper);
    ExpectOriginalsKept(merged);
  }
}

TEST_F(CliMountsTest, OverlayLowerFolderAndItsMergedView) {
  FillWithOriginals(top_ / "lower");
  if (!MountOverlay()) GTEST_SKIP() << "overlay mount refused here";
  const Outcome o = RunCli(top_ / "lower", top_ / "merged");
  // Every pair refused: duplicates left (3).
  EXPECT_EQ(o.status, 3) << o.out;
  // Erasing through the merged view leaves a whiteout: the lower files
  // stay, but the merged view must still show every one of them.
  ExpectOriginalsKept(top_ / "merged");
  ExpectOriginalsKept(top_ / "lower");
}

TEST_F(CliMountsTest, FuseViewOfTheReference) {
  FillWithOriginals(top_ / "real");
  if (!Succeeds("command -v bindfs")) GTEST_SKIP() << "bindfs is not installed";
  if (!Succeeds("bindfs " + Quoted(top_ / "real") + " " + Quoted(top_ / "view"))) {
    GTEST_SKIP() << "bindfs could not mount here (no FUSE?)";
  }
  unmounts_.push_back([this] {
    if (!Succeeds("fusermount -u " + Quoted(top_ / "view"))) {
      umount2((top_ / "view").c_str(), MNT_DETACH);
    }
  });
  for (bool view_is_sweep : {true, false}) {
    SCOPED_TRACE(view_is_sweep ? "FUSE view as the sweep"
                               : "FUSE view as the reference");
    const fs::path view = top_ / "view", real = top_ / "real";
    const Outcome o = view_is_sweep ? RunCli(real, view) : RunCli(view, real);
    // Every pair refused: duplicates left (3).
    EXPECT_EQ(o.status, 3) << o.out;
    ExpectOriginalsKept(real);
  }
}

}  // namespace
