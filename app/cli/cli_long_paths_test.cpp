// The tool on files below host paths longer than PATH_MAX (4096 bytes):
// listed, compared and erased like any other, read-only ones with --force,
// emptied folders removed with --remove-empty-folders; a reference below
// such a path kept; nothing of it told as left out. The deep folders are
// made and looked at one level at a time through descriptors, as the
// kernel refuses their whole paths. POSIX only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace dupereap::cli::testing;

// 22 folders of 200-byte names below `base`: some 4,450 bytes more.
class DeepChain {
 public:
  explicit DeepChain(const fs::path& base) : relative_() {
    dir_ = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(dir_, 0) << base;
    for (int i = 0; i < 22 && dir_ >= 0; ++i) {
      std::string name = "L" + std::to_string(i) + "_";
      name.resize(200, static_cast<char>('a' + i));
      relative_ += (relative_.empty() ? "" : "/") + name;
      EXPECT_EQ(mkdirat(dir_, name.c_str(), 0755), 0);
      const int next =
          openat(dir_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(dir_);
      dir_ = next;
    }
    EXPECT_GT((base / relative_).string().size(), 4096u);
  }
  ~DeepChain() {
    if (dir_ >= 0) close(dir_);
  }
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;

  // The deepest folder's names below the base, '/' between them.
  const std::string& Relative() const { return relative_; }
  void Write(const char* name, const std::string& bytes, mode_t mode = 0644) {
    const int fd =
        openat(dir_, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
    ASSERT_EQ(fchmodat(dir_, name, mode, 0), 0);
  }
  void MakeFolder(const char* name) {
    ASSERT_EQ(mkdirat(dir_, name, 0755), 0);
  }
  bool Has(const char* name) const {
    struct stat st {};
    return fstatat(dir_, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // Whether the deepest folder is still there (not removed as empty).
  bool Stands() const {
    struct stat st {};
    return fstat(dir_, &st) == 0 && st.st_nlink > 0;
  }

 private:
  std::string relative_;
  int dir_ = -1;
};

class CliLongPathsTest : public CliTest {
 protected:
  void TearDown() override {
    // std::filesystem cannot remove what lies past PATH_MAX; rm can.
    const std::string rm = "rm -rf '" + root_.string() + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
    CliTest::TearDown();
  }
};

TEST_F(CliLongPathsTest, DuplicatesBelowALongPathAreErasedAndTheirFolders) {
  struct Case {
    std::vector<std::string> options;
    bool read_only_left;
    bool emptied_folder_left;  // SUB, which held a duplicate alone
  };
  const Case cases[] = {
      {{}, true, true},
      {{"--force"}, false, true},
      {{"--remove-empty-folders"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    TearDown();
    SetUp();
    const fs::path ref = Dir("ref"), sweep = Dir("sweep");
    Write("ref/A.TXT", "same");
    Write("ref/R.TXT", "read only");
    Write("ref/D.TXT", "dup");
    DeepChain deep_sweep(sweep);
    deep_sweep.Write("A.TXT", "same");
    deep_sweep.Write("R.TXT", "read only", 0444);
    deep_sweep.Write("U.TXT", "only here");
    deep_sweep.MakeFolder("SUB");
    deep_sweep.Write("SUB/D.TXT", "dup");
    // The reference side deep too, its duplicate a short path.
    DeepChain deep_ref(ref);
    deep_ref.Write("K.TXT", "kept");
    Write("sweep/K.TXT", "kept");

    std::vector<std::string> args = c.options;
    args.push_back(ref.string());
    args.push_back(sweep.string());
    const Outcome o = RunCli(args);
    // A read-only duplicate left: the run tells its caller with 3.
    EXPECT_EQ(o.status, c.read_only_left ? 3 : 0) << o.err;
    ASSERT_GE(o.lines.size(), 5u) << o.out;
    EXPECT_EQ(o.lines[2], "比較元4件検索しました");
    EXPECT_EQ(o.lines[4], "削除対象5件検索しました");
    const std::string deep_dos = Dos(sweep / deep_sweep.Relative());
    EXPECT_NE(std::find(o.lines.begin(), o.lines.end(),
                        deep_dos + "\\A.TXTを削除しました"),
              o.lines.end())
        << o.out;
    EXPECT_NE(o.err.find("\n" "dupereap-cli: 0 entries left out"),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(deep_sweep.Has("A.TXT"));
    EXPECT_EQ(deep_sweep.Has("R.TXT"), c.read_only_left);
    EXPECT_TRUE(deep_sweep.Has("U.TXT"));
    EXPECT_FALSE(deep_sweep.Has("SUB/D.TXT"));
    EXPECT_EQ(deep_sweep.Has("SUB"), c.emptied_folder_left);
    EXPECT_TRUE(deep_sweep.Stands());
    EXPECT_TRUE(deep_ref.Has("K.TXT"));
    EXPECT_FALSE(fs::exists(sweep / "K.TXT"));
    EXPECT_TRUE(fs::exists(ref / "A.TXT"));
  }
}

// A sweep folder emptied of every file goes, folders past PATH_MAX and all.
TEST_F(CliLongPathsTest, AnEmptiedLongChainIsRemovedWholeWithItsOption) {
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A.TXT", "same");
  {
    DeepChain deep(sweep);
    deep.Write("A.TXT", "same");
  }
  const Outcome o =
      RunCli({"--remove-empty-folders", ref.string(), sweep.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(sweep)) << o.out;  // the sweep folder too
  EXPECT_TRUE(fs::exists(ref / "A.TXT"));
}

// A sweep folder given by a path past PATH_MAX is resolved like any other.
TEST_F(CliLongPathsTest, ASweepFolderGivenPastPathMaxIsSwept) {
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A.TXT", "same");
  DeepChain deep(sweep);
  deep.Write("A.TXT", "same");
  deep.Write("B.TXT", "other");
  const Outcome o = RunCli({ref.string(), (sweep / deep.Relative()).string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(deep.Has("A.TXT")) << o.out;
  EXPECT_TRUE(deep.Has("B.TXT"));
}

}  // namespace
