// The tool's --trash: the duplicates go to the freedesktop.org trash of
// their file system, with the log an erasing run prints, and can be put
// back as they were.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace dupereap::cli::testing;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value of `key=` in a .trashinfo file, or empty.
std::string InfoValue(const fs::path& info, const std::string& key) {
  std::ifstream in(info);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

TEST_F(CliTest, TrashMovesTheDuplicatesToTheTrashAndSaysSo) {
  const fs::path ref = root_ / "ref", sweep = root_ / "sweep";
  const fs::path data = Dir("data");  // on the tree's own file system
  const std::map<std::string, std::string> tree = {
      {"ref/A.TXT", "same bytes"},     {"ref/D.TXT", "deep one"},
      {"sweep/A.TXT", "same bytes"},   {"sweep/B.TXT", "same bytez"},
      {"sweep/SUB/D.TXT", "deep one"},
  };
  for (const auto& [rel, bytes] : tree) Write(rel, bytes);
  StdoutSetup setup;
  const std::string data_home = data.string();
  setup.xdg_data_home = data_home.c_str();
  const Outcome trashed =
      RunCli({"--trash", ref.string(), sweep.string()}, {}, setup);
  EXPECT_EQ(trashed.status, 0) << trashed.err;
  EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
  EXPECT_FALSE(fs::exists(sweep / "SUB/D.TXT"));
  EXPECT_TRUE(fs::exists(sweep / "B.TXT"));
  EXPECT_TRUE(fs::exists(ref / "A.TXT"));
  EXPECT_TRUE(fs::exists(ref / "D.TXT"));
  for (const auto& e : fs::recursive_directory_iterator(sweep)) {
    EXPECT_EQ(e.path().filename().string().rfind(".dupereap-", 0),
              std::string::npos)
        << e.path();
  }

  // Each duplicate is in the trash, recorded at its own path.
  const fs::path files = data / "Trash/files", info = data / "Trash/info";
  std::map<std::string, fs::path> in_trash;  // original path -> trashed file
  if (fs::exists(files)) {
    for (const auto& e : fs::directory_iterator(files)) {
      const fs::path record =
          info / (e.path().filename().string() + ".trashinfo");
      in_trash[InfoValue(record, "Path")] = e.path();
    }
  }
  const std::string a = (sweep / "A.TXT").string();
  const std::string d = (sweep / "SUB/D.TXT").string();
  ASSERT_EQ(in_trash.size(), 2u);
  ASSERT_EQ(in_trash.count(a), 1u);
  ASSERT_EQ(in_trash.count(d), 1u);
  // Taken back, each is the original, byte for byte.
  for (const auto& [original, file] : in_trash) {
    fs::rename(file, original);
    EXPECT_EQ(Bytes(original), tree.at(fs::relative(original, root_)));
  }

  // An erasing run on the same tree prints the same log.
  for (const auto& [rel, bytes] : tree) Write(rel, bytes);
  const Outcome erased = RunCli({ref.string(), sweep.string()});
  EXPECT_EQ(erased.status, 0) << erased.err;
  // The same log but for the moves, which say where the files went.
  std::vector<std::string> as_erased = trashed.lines;
  const std::string moved = "をごみ箱に移動しました";
  for (std::string& line : as_erased) {
    if (line.size() > moved.size() &&
        line.compare(line.size() - moved.size(), moved.size(), moved) == 0) {
      line = line.substr(0, line.size() - moved.size()) + "を削除しました";
    }
  }
  EXPECT_NE(trashed.lines, erased.lines);
  EXPECT_EQ(as_erased, erased.lines);
  EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
  EXPECT_GE(trashed.lines.size(), 3u);
}

// What a shell prints for `command` (its standard error too).
std::string Shell(const std::string& command) {
  std::string text;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    text.append(buffer, n);
  }
  pclose(pipe);
  return text;
}

std::string Quoted(const fs::path& path) {
  std::string q = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// Every file below `folder`, by its path from there, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string rel = fs::relative(e.path(), folder).string();
    tree[rel] = e.is_symlink()        ? "link"
                : e.is_regular_file() ? Bytes(e.path())
                                      : "folder";
  }
  return tree;
}

// The tool's runs with a home of the test's own (HOME and XDG_DATA_HOME in
// its folder), and trash-cli's tools on that home: never the user's trash.
class CliFreedesktopTrashTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    home_ = Dir("home");
    data_ = home_ / ".local/share";
  }
  void TearDown() override {
    for (auto it = unmounts_.rbegin(); it != unmounts_.rend(); ++it) {
      EXPECT_EQ(umount2(it->c_str(), MNT_DETACH), 0) << *it;
    }
    CliTest::TearDown();
  }
  StdoutSetup Home() const {
    StdoutSetup setup;
    setup.environment = {{"HOME", home_.string()},
                         {"XDG_DATA_HOME", data_.string()}};
    return setup;
  }
  std::string HomeShell(const std::string& command, const fs::path& in) {
    return Shell("cd " + Quoted(in) + " && export HOME=" + Quoted(home_) +
                 " XDG_DATA_HOME=" + Quoted(data_) + " && " + command);
  }
  static bool HaveTrashCli() {
    return Shell("command -v trash-restore").find("trash-restore") !=
           std::string::npos;
  }
  // The original paths trash-list shows below the folder `in` (it lists
  // the trash of every mount, other tests' too).
  std::set<std::string> Listed(const fs::path& in) {
    std::set<std::string> paths;
    std::istringstream lines(HomeShell("trash-list", in));
    const std::string below = in.string() + "/";
    for (std::string line; std::getline(lines, line);) {
      // "YYYY-MM-DD hh:mm:ss PATH"
      if (line.size() > 20 && line[4] == '-' &&
          line.compare(20, below.size(), below) == 0) {
        paths.insert(line.substr(20));
      }
    }
    return paths;
  }
  // Restores, one by one, every file trash-restore offers for the folder
  // `in`, answering its question with the first index.
  std::string RestoreAll(const fs::path& in, size_t count) {
    std::string said;
    for (size_t i = 0; i < count; ++i) {
      said += HomeShell("echo 0 | trash-restore", in);
    }
    return said;
  }
  // A tmpfs mounted at `at` (made), as root; false where it cannot be.
  bool MountTmpfs(const fs::path& at) {
    fs::create_directories(at);
    if (geteuid() != 0 ||
        mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64m,mode=0755") != 0) {
      return false;
    }
    unmounts_.push_back(at);
    return true;
  }
  std::string Uid() const { return std::to_string(getuid()); }

  fs::path home_, data_;
  std::vector<fs::path> unmounts_;
};

TEST_F(CliFreedesktopTrashTest, TrashCliListsAndRestoresTheExactNames) {
  if (!HaveTrashCli()) GTEST_SKIP() << "trash-cli is not installed";
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  const std::vector<std::string> names = {
      "we ird%20 name.txt", "100%.txt",         "a#b&c=d;e+f.txt",
      "it's ~(x)!.txt",     "写真 2024.jpg",    "データ%E5.txt",
      "semi;colon,comma",   "sub dir/深い 名前.txt",
  };
  std::map<std::string, std::string> originals;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string bytes = "content " + std::to_string(i);
    Write("ref/" + std::to_string(i) + ".bin", bytes);
    originals[(sweep / names[i]).string()] = bytes;
    Write("sweep/" + names[i], bytes);
  }
  const Outcome run =
      RunCli({"--trash", ref.string(), sweep.string()}, {}, Home());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& [path, bytes] : originals) EXPECT_FALSE(fs::exists(path));

  std::set<std::string> expected;
  for (const auto& [path, bytes] : originals) expected.insert(path);
  EXPECT_EQ(Listed(root_), expected);
  const std::string gio = Shell("gio list trash:///");
  if (gio.find("not supported") != std::string::npos ||
      gio.find("rror") != std::string::npos) {
    std::printf("gio cannot read the trash here (no GVfs session), left out: "
                "%s", gio.c_str());
  } else {
    std::set<std::string> by_gio;
    std::istringstream lines(HomeShell(
        "gio list -a trash::orig-path trash:/// | sed 's/.*orig-path=//'",
        root_));
    for (std::string line; std::getline(lines, line);) by_gio.insert(line);
    EXPECT_EQ(by_gio, expected);
  }

  const std::string restoring = RestoreAll(sweep, names.size());
  for (const auto& [path, bytes] : originals) {
    ASSERT_TRUE(fs::exists(path)) << path << "\n" << restoring;
    EXPECT_EQ(Bytes(path), bytes) << path;
  }
  EXPECT_TRUE(Listed(root_).empty());
}

TEST_F(CliFreedesktopTrashTest, NoTrashForTheSweepFolderIsRefusedBeforeAnything) {
  // HOME and XDG_DATA_HOME unset, the tool started in REFERENCE, the
  // mount's own trash a link into REFERENCE: no trash can be had, and no
  // folder may stand in for it.
  const fs::path top = root_ / "mnt";
  if (!MountTmpfs(top)) GTEST_SKIP() << "mounting a tmpfs needs root";
  const fs::path ref = top / "ref", sweep = top / "sweep";
  Write("mnt/ref/A.TXT", "same");
  Write("mnt/sweep/A.TXT", "same");
  Write("mnt/sweep/SUB/A.TXT", "same");
  fs::create_directory_symlink("ref", top / (".Trash-" + Uid()));
  const std::map<std::string, std::string> before = Tree(root_);
  StdoutSetup setup;
  setup.environment = {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}};
  const std::string in = ref.string();
  setup.working_folder = in.c_str();
  const Outcome run = RunCli({"--trash", ".", sweep.string()}, {}, setup);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("no trash can take the files of SWEEP folder"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_EQ(Tree(root_), before);
  EXPECT_FALSE(fs::exists(ref / "files"));
  EXPECT_FALSE(fs::exists(ref / "info"));
}

// The trash chosen for SWEEP's files inside REFERENCE (the home trash of
// a home given as REFERENCE, or a mount's top trash when REFERENCE is that
// top): taking a file would change REFERENCE, so --trash is refused before
// anything, and nothing is made.
TEST_F(CliFreedesktopTrashTest,
       ATrashInsideTheReferenceIsRefusedBeforeAnything) {
  Write("home/A.TXT", "same");
  Write("shared/A.TXT", "same");
  Write("shared/sub/A.TXT", "same");
  struct Case {
    const char* what;
    fs::path data_home;  // XDG_DATA_HOME
    const char* refusal;
  };
  const Case cases[] = {
      {"below it", root_ / "home/.local/share", "inside REFERENCE folder"},
      // A trash is left out of the DOS view: REFERENCE then names nothing.
      {"REFERENCE itself the trash's files", root_ / "home/x",
       "REFERENCE folder has no DOS form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path reference = root_ / "home";
    if (c.data_home == root_ / "home/x") {
      // REFERENCE is home/x/Trash/files, the trash home/x/Trash.
      Write("home/x/Trash/files/A.TXT", "same");
      Write("home/x/Trash/info/.keep", "");
      reference = root_ / "home/x/Trash/files";
    }
    const std::map<std::string, std::string> before = Tree(root_);
    StdoutSetup setup;
    const std::string data_home = c.data_home.string();
    setup.xdg_data_home = data_home.c_str();
    const Outcome run =
        RunCli({"--trash", reference.string(), (root_ / "shared").string()}, {},
               setup);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(Tree(root_), before);
  }
}

TEST_F(CliFreedesktopTrashTest, AnotherMountGoesToTheTrashAtItsTop) {
  if (!HaveTrashCli()) GTEST_SKIP() << "trash-cli is not installed";
  const fs::path top = root_ / "mnt";
  if (!MountTmpfs(top)) GTEST_SKIP() << "mounting a tmpfs needs root";
  const fs::path ref = top / "ref", sweep = top / "sweep";
  Write("mnt/ref/A.TXT", "same");
  Write("mnt/sweep/a b%.TXT", "same");
  Write("mnt/sweep/SUB/C.TXT", "same");
  const Outcome run =
      RunCli({"--trash", ref.string(), sweep.string()}, {}, Home());
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path trash = top / (".Trash-" + Uid());
  EXPECT_EQ(InfoValue(trash / "info/a b%.TXT.trashinfo", "Path"),
            "sweep/a%20b%25.TXT");
  EXPECT_EQ(InfoValue(trash / "info/C.TXT.trashinfo", "Path"),
            "sweep/SUB/C.TXT");
  EXPECT_EQ(Bytes(trash / "files/C.TXT"), "same");
  EXPECT_FALSE(fs::exists(data_ / "Trash"));
  const std::set<std::string> expected = {(sweep / "a b%.TXT").string(),
                                          (sweep / "SUB/C.TXT").string()};
  EXPECT_EQ(Listed(top), expected);
  const std::string restoring = RestoreAll(sweep, 2);
  EXPECT_EQ(Bytes(sweep / "a b%.TXT"), "same") << restoring;
  EXPECT_EQ(Bytes(sweep / "SUB/C.TXT"), "same");
}

TEST_F(CliFreedesktopTrashTest, AFileNoTrashTakesStaysUnderItsName) {
  // A mount below SWEEP whose top has no usable trash (its .Trash-UID a
  // file): its duplicate is not erased; the others go to the home trash.
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  const fs::path mount = sweep / "MNT";
  if (!MountTmpfs(mount)) GTEST_SKIP() << "mounting a tmpfs needs root";
  Write("ref/A.TXT", "same");
  Write("sweep/A.TXT", "same");
  Write("sweep/MNT/B.TXT", "same");
  Write("sweep/MNT/.Trash-" + Uid(), "not a folder");
  const Outcome run =
      RunCli({"--trash", ref.string(), sweep.string()}, {}, Home());
  EXPECT_EQ(Bytes(mount / "B.TXT"), "same");
  EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
  EXPECT_EQ(Bytes(data_ / "Trash/files/A.TXT"), "same");
  bool refused = false;
  for (const std::string& line : run.lines) {
    if (line.find("B.TXT") != std::string::npos &&
        line.find("ごみ箱に移動できませんでした") != std::string::npos) {
      refused = true;
    }
  }
  EXPECT_TRUE(refused) << run.out;
  EXPECT_EQ(Tree(mount).size(), 2u);
}

TEST_F(CliFreedesktopTrashTest, TwoThousandFilesOfOneName) {
  constexpr int kFiles = 2000;
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/IMG_0001.JPG", "photo");
  for (int i = 0; i < kFiles; ++i) {
    Write("sweep/D" + std::to_string(i) + "/IMG_0001.JPG", "photo");
  }
  const auto start = std::chrono::steady_clock::now();
  const Outcome run =
      RunCli({"--trash", ref.string(), sweep.string()}, {}, Home());
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - start;
  std::printf("dupereap-cli --trash, %d files of one name: %.2f s\n", kFiles,
              took.count());
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> recorded;
  size_t trashed = 0;
  for (const auto& e : fs::directory_iterator(data_ / "Trash/files")) {
    ++trashed;
    EXPECT_EQ(Bytes(e.path()), "photo");
    const std::string path = InfoValue(
        data_ / "Trash/info" / (e.path().filename().string() + ".trashinfo"),
        "Path");
    EXPECT_EQ(fs::path(path).filename(), "IMG_0001.JPG");
    EXPECT_EQ(fs::path(path).parent_path().parent_path(), sweep);
    recorded.insert(path);
  }
  EXPECT_EQ(trashed, static_cast<size_t>(kFiles));
  EXPECT_EQ(recorded.size(), static_cast<size_t>(kFiles));
}

}  // namespace
