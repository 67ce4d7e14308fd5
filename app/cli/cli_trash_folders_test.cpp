// Trash folders are no one's copy: a file in the home trash or in a trash
// at a mount's top is never kept as the copy its twin is erased against,
// never moved again, never erased; the trash is left out of the DOS view on
// both sides, counted and named as such. POSIX alone: the Windows tool has
// no --trash.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace dupereap::cli::testing;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every plain file below `folder`, by its path from there, with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The plain files below `folder` outside `trash`, and inside it.
struct Copies {
  int outside = 0;
  int inside = 0;
};
Copies CountCopies(const fs::path& folder, const fs::path& trash) {
  Copies c;
  const std::string in_trash = fs::relative(trash, folder).string() + "/";
  for (const auto& [path, bytes] : Files(folder)) {
    if (path.rfind(in_trash, 0) == 0) {
      if (path.rfind(in_trash + "files/", 0) == 0) ++c.inside;
    } else {
      ++c.outside;
    }
  }
  return c;
}

class CliTrashFoldersTest : public CliTest {
 protected:
  void TearDown() override {
    for (auto it = unmounts_.rbegin(); it != unmounts_.rend(); ++it) {
      EXPECT_EQ(umount2(it->c_str(), MNT_DETACH), 0) << *it;
    }
    CliTest::TearDown();
  }
  // A tmpfs mounted at `at` (made), as root; false where it cannot be.
  bool MountTmpfs(const fs::path& at) {
    fs::create_directories(at);
    if (geteuid() != 0 ||
        mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16m,mode=0755") != 0) {
      return false;
    }
    unmounts_.push_back(at);
    return true;
  }
  // The tool's environment: its home trash in `data`/Trash.
  static StdoutSetup DataHome(const fs::path& data) {
    StdoutSetup setup;
    setup.environment = {{"HOME", std::nullopt},
                         {"XDG_DATA_HOME", data.string()}};
    return setup;
  }
  // Both runs of the hostile tester on two copies in folders of `top`, its
  // trash `trash`, with both sides `run_on` (`top` or a folder above it):
  // --trash twice, then an erasing run. One copy stays outside the trash
  // throughout, the trash holds the one it took, and the trash is told
  // left out (the runs after the first see it).
  void RunTrashTwiceThenErase(const fs::path& top, const fs::path& trash,
                              const StdoutSetup& setup,
                              const fs::path& run_on = {}) {
    const fs::path& given = run_on.empty() ? top : run_on;
    Write(fs::relative(top / "(a)/x.jpg", root_).string(), "same bytes");
    Write(fs::relative(top / "(b)/x.jpg", root_).string(), "same bytes");
    const Outcome first =
        RunCli({"--trash", given.string(), given.string()}, {}, setup);
    EXPECT_EQ(first.status, 0) << first.err;
    Copies c = CountCopies(top, trash);
    EXPECT_EQ(c.outside, 1);
    EXPECT_EQ(c.inside, 1);

    for (const bool trashing : {true, false}) {
      SCOPED_TRACE(trashing ? "--trash again" : "erasing");
      std::vector<std::string> args = {"--verbose", given.string(),
                                       given.string()};
      if (trashing) args.insert(args.begin(), "--trash");
      const Outcome again = RunCli(args, {}, setup);
      EXPECT_EQ(again.status, 0) << again.err;
      c = CountCopies(top, trash);
      EXPECT_EQ(c.outside, 1) << "the copy outside the trash went";
      EXPECT_EQ(c.inside, 1) << "the trashed copy was moved again";
      EXPECT_FALSE(Has(again.out, "同じファイル")) << again.out;
      EXPECT_TRUE(Has(again.err, "dupereap-cli: listed 1 reference file and "
                                 "1 sweep file\n"))
          << again.err;
      EXPECT_TRUE(Has(again.err, "dupereap-cli: 1 entry left out of the DOS "
                                 "view: 1 trash folder\n"))
          << again.err;
      EXPECT_TRUE(Has(again.err, "dupereap-cli: left out (trash folder): " +
                                     trash.string() + "\n"))
          << again.err;
    }
    const Outcome json =
        RunCli({"--json", given.string(), given.string()}, {}, setup);
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(Has(json.out, "{\"event\":\"left-out\",\"host_path\":\"" +
                                  trash.string() +
                                  "\",\"cause\":\"trash-folder\"}\n"))
        << json.out;
  }

  std::vector<fs::path> unmounts_;
};

// The home trash inside the folder swept (a home below it).
TEST_F(CliTrashFoldersTest, TheHomeTrashIsNoOnesCopy) {
  const fs::path top = Dir("t");
  RunTrashTwiceThenErase(top, top / "data/Trash", DataHome(top / "data"));
}

// The trash at the top of a mount, the home trash on another file system.
TEST_F(CliTrashFoldersTest, TheTrashAtAMountsTopIsNoOnesCopy) {
  const fs::path top = root_ / "m";
  if (!MountTmpfs(top)) GTEST_SKIP() << "mounting a tmpfs needs root";
  RunTrashTwiceThenErase(top, top / (".Trash-" + std::to_string(getuid())),
                         DataHome(Dir("data")));
}

// The same with both sides a folder above the mount: the trash at its top
// is met below the folder given.
TEST_F(CliTrashFoldersTest, TheTrashAtAMountsTopBelowTheFolderIsNoOnesCopy) {
  const fs::path above = Dir("above"), top = above / "m";
  if (!MountTmpfs(top)) GTEST_SKIP() << "mounting a tmpfs needs root";
  RunTrashTwiceThenErase(top, top / (".Trash-" + std::to_string(getuid())),
                         DataHome(Dir("data")), above);
}

// What the view leaves out as trash at a mount's top, and what it lists as
// ordinary folders: the same names below the top, and names only like a
// trash's.
TEST_F(CliTrashFoldersTest, OnlyTrashNamesAtTheMountsTopAreLeftOut) {
  const fs::path top = root_ / "m";
  if (!MountTmpfs(top)) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::vector<std::string> trashes = {".Trash", ".Trash-0",
                                            ".Trash-1000"};
  const std::vector<std::string> ordinary = {
      ".Trash-", ".Trash-1x", ".Trashy", "Trash", ".trash-0",
      "sub/.Trash", "sub/.Trash-0"};
  for (const std::string& name : trashes) Write("m/" + name + "/f", "same");
  for (const std::string& name : ordinary) Write("m/" + name + "/f", "same");
  // A plain file of a trash's name is no trash folder.
  Write("m/sub/deeper/.Trash-7", "same");
  const Outcome o = RunCli({"--verbose", "--dry-run", "--force", top.string(),
                            top.string()},
                           {}, DataHome(Dir("data")));
  EXPECT_EQ(o.status, 0) << o.err;
  const size_t listed = ordinary.size() + 1;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: listed " + std::to_string(listed) +
                             " reference files and " + std::to_string(listed) +
                             " sweep files\n"))
      << o.err;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: 3 entries left out of the DOS view: "
                         "3 trash folders\n"))
      << o.err;
  for (const std::string& name : trashes) {
    EXPECT_TRUE(Has(o.err, "dupereap-cli: left out (trash folder): " +
                               (top / name).string() + "\n"))
        << o.err;
  }
}

}  // namespace
