// The trash of the desktops as this program keeps it: which trash takes a
// file, the record it leaves (info/NAME.trashinfo), names that never
// replace anything and stay cheap to find, and the folders it refuses.
// The home trash is always a temporary folder of the test's own; a trash
// at the top of a mount is tried on a tmpfs the test mounts (as root).
#include "dos/posix/freedesktop_trash.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dos/posix/host/host_erasure_calls_for_test.h"
#include "dos/testing/temp_root.h"

namespace dupereap {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The lines of a record after its header: Path and DeletionDate.
struct Record {
  std::string header, path, date;
};
Record ReadRecord(const fs::path& info) {
  std::ifstream in(info);
  Record r;
  std::getline(in, r.header);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Path=", 0) == 0) r.path = line.substr(5);
    if (line.rfind("DeletionDate=", 0) == 0) r.date = line.substr(13);
  }
  return r;
}

TEST(PercentEncodePathTest, EscapesEveryByteButTheUnreservedOnesAndSlash) {
  const struct {
    std::string text, encoded;
  } cases[] = {
      {"/tmp/A.TXT", "/tmp/A.TXT"},
      {"/we ird%20 name.txt", "/we%20ird%2520%20name.txt"},
      {"a-b_c.d!e~f*g'h(i)j", "a-b_c.d!e~f*g'h(i)j"},
      {"#?&=+;:@$,[]\"<>\\^`{|}", "%23%3F%26%3D%2B%3B%3A%40%24%2C%5B%5D%22%3C"
                                  "%3E%5C%5E%60%7B%7C%7D"},
      {"\t\x7f\xff\x01", "%09%7F%FF%01"},
      {"写真.jpg", "%E5%86%99%E7%9C%9F.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentEncodePath(c.text), c.encoded) << c.text;
  }
}

class FreedesktopTrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::NewTempRoot();
    home_ = root_ / "home";
    fs::create_directories(home_);
  }
  void TearDown() override { testing::RemoveTree(root_); }

  TrashEnvironment Environment() const {
    return TrashEnvironment{home_.string(), (home_ / "data").string(),
                            getuid()};
  }
  fs::path HomeTrash() const { return home_ / "data/Trash"; }

  fs::path root_, home_;
};

TEST_F(FreedesktopTrashTest, TheHomeTrashRecordsTheFileThenTakesIt) {
  const fs::path file = root_ / "sweep/we ird%20 name.txt";
  WriteFile(file, "bytes");
  const ino_t inode = InodeOf(file);
  FreedesktopTrash trash(Environment());
  std::string why;
  EXPECT_EQ(trash.TrashFor((root_ / "sweep").string(), why),
            HomeTrash().string());
  EXPECT_FALSE(fs::exists(HomeTrash()));  // asking makes nothing

  std::string in_trash;
  ASSERT_TRUE(trash.Take(file.string(), in_trash));
  EXPECT_EQ(in_trash, (HomeTrash() / "files/we ird%20 name.txt").string());
  EXPECT_EQ(InodeOf(in_trash), inode);
  EXPECT_FALSE(fs::exists(file));
  const Record r =
      ReadRecord(HomeTrash() / "info/we ird%20 name.txt.trashinfo");
  EXPECT_EQ(r.header, "[Trash Info]");
  EXPECT_EQ(r.path, PercentEncodePath(file.string()));
  EXPECT_TRUE(std::regex_match(
      r.date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:"
                         "[0-9]{2}")))
      << r.date;
  for (const char* folder : {"", "files", "info"}) {
    struct stat st {};
    ASSERT_EQ(lstat((HomeTrash() / folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(FreedesktopTrashTest, NothingInTheTrashIsEverReplaced) {
  // A file left in files/ without its record, and a record without its
  // file: each keeps its name, and the new file takes the next free one.
  WriteFile(HomeTrash() / "files/A.TXT", "orphan");
  WriteFile(HomeTrash() / "info/A-1.TXT.trashinfo", "[Trash Info]\n");
  const fs::path file = root_ / "sweep/A.TXT";
  WriteFile(file, "new");
  FreedesktopTrash trash(Environment());
  std::string in_trash;
  ASSERT_TRUE(trash.Take(file.string(), in_trash));
  EXPECT_EQ(in_trash, (HomeTrash() / "files/A-2.TXT").string());
  EXPECT_EQ(Read(HomeTrash() / "files/A.TXT"), "orphan");
  EXPECT_EQ(Read(HomeTrash() / "info/A-1.TXT.trashinfo"), "[Trash Info]\n");
  EXPECT_FALSE(fs::exists(HomeTrash() / "files/A-1.TXT"));
  EXPECT_FALSE(fs::exists(HomeTrash() / "info/A.TXT.trashinfo"));
  EXPECT_EQ(Read(in_trash), "new");
}

TEST_F(FreedesktopTrashTest, ThousandsOfOneNameGetUniqueNamesAndRecords) {
  // An already filled trash: 1,000 of the name from an earlier run.
  constexpr int kEarlier = 1000, kFiles = 2000;
  {
    FreedesktopTrash earlier(Environment());
    for (int i = 0; i < kEarlier; ++i) {
      const fs::path file = root_ / ("old" + std::to_string(i)) / "IMG_0001.JPG";
      WriteFile(file, "old");
      std::string in_trash;
      ASSERT_TRUE(earlier.Take(file.string(), in_trash));
    }
  }
  std::vector<fs::path> originals;
  for (int i = 0; i < kFiles; ++i) {
    originals.push_back(root_ / ("d" + std::to_string(i)) / "IMG_0001.JPG");
    WriteFile(originals.back(), std::to_string(i));
  }
  FreedesktopTrash trash(Environment());
  std::set<std::string> names;
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& original : originals) {
    std::string in_trash;
    ASSERT_TRUE(trash.Take(original.string(), in_trash)) << original;
    names.insert(in_trash);
  }
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - start;
  std::printf("%d files of one name into a trash holding %d of it: %.3f s\n",
              kFiles, kEarlier, took.count());
  EXPECT_EQ(names.size(), static_cast<size_t>(kFiles));
  // Each record names its own file's original path.
  for (int i = 0; i < kFiles; ++i) {
    const fs::path original = originals[static_cast<size_t>(i)];
    EXPECT_FALSE(fs::exists(original));
  }
  std::set<std::string> recorded;
  for (const std::string& in_trash : names) {
    const fs::path name = fs::path(in_trash).filename();
    const Record r = ReadRecord(HomeTrash() / "info" / (name.string() +
                                                        ".trashinfo"));
    const std::string path = r.path;
    const std::string folder = fs::path(path).parent_path().filename();
    EXPECT_EQ(Read(in_trash), folder.substr(1)) << in_trash;
    recorded.insert(path);
  }
  EXPECT_EQ(recorded.size(), static_cast<size_t>(kFiles));
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(HomeTrash() / "files")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, static_cast<size_t>(kEarlier + kFiles));
}

TEST_F(FreedesktopTrashTest, ATrashFolderThatIsALinkTakesNothing) {
  // info/ is a link to a folder of the user's: no record may be written
  // through it, and the file stays.
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(HomeTrash() / "files");
  fs::create_directory_symlink(elsewhere, HomeTrash() / "info");
  const fs::path file = root_ / "sweep/A.TXT";
  WriteFile(file, "bytes");
  FreedesktopTrash trash(Environment());
  std::string in_trash;
  EXPECT_FALSE(trash.Take(file.string(), in_trash));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(fs::is_empty(HomeTrash() / "files"));
}

// A tmpfs mounted in the test's folder: another file system than the home
// trash's, with its own top.
class TopDirTrashTest : public FreedesktopTrashTest {
 protected:
  void SetUp() override {
    FreedesktopTrashTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    top_ = root_ / "mnt";
    fs::create_directories(top_);
    if (mount("tmpfs", top_.c_str(), "tmpfs", 0, "size=16m,mode=0755") != 0) {
      GTEST_SKIP() << "tmpfs mount refused here";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) {
      EXPECT_EQ(umount2(top_.c_str(), MNT_DETACH), 0);
    }
    FreedesktopTrashTest::TearDown();
  }
  std::string Uid() const { return std::to_string(getuid()); }

  fs::path top_;
  bool mounted_ = false;
};

TEST_F(TopDirTrashTest, AFileOfAnotherMountGoesToTheTrashAtItsTop) {
  // Without a shared .Trash, and with one that is no sticky folder or is
  // a link: the user's own .Trash-UID, with the path from the top.
  const struct {
    const char* shared;  // what $topdir/.Trash is
    const char* trash;   // where the file goes, from the top
  } cases[] = {
      {"none", ".Trash-"},
      {"sticky", ".Trash/"},
      {"plain", ".Trash-"},
      {"link", ".Trash-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shared);
    fs::remove_all(top_ / ".Trash");
    fs::remove_all(top_ / (".Trash-" + Uid()));
    const std::string kind = c.shared;
    if (kind == "sticky" || kind == "plain") {
      fs::create_directory(top_ / ".Trash");
      chmod((top_ / ".Trash").c_str(), kind == "sticky" ? 01777 : 0777);
    } else if (kind == "link") {
      fs::create_directories(top_ / "sticky");
      chmod((top_ / "sticky").c_str(), 01777);
      fs::create_directory_symlink("sticky", top_ / ".Trash");
    }
    const fs::path file = top_ / "sweep/sub dir/A 1.TXT";
    WriteFile(file, "bytes");
    const fs::path trash_folder = top_ / (c.trash + Uid());
    FreedesktopTrash trash(Environment());
    std::string why;
    EXPECT_EQ(trash.TrashFor(file.parent_path().string(), why),
              trash_folder.string())
        << why;
    std::string in_trash;
    ASSERT_TRUE(trash.Take(file.string(), in_trash));
    EXPECT_EQ(in_trash, (trash_folder / "files/A 1.TXT").string());
    EXPECT_EQ(ReadRecord(trash_folder / "info/A 1.TXT.trashinfo").path,
              "sweep/sub%20dir/A%201.TXT");
    EXPECT_FALSE(fs::exists(HomeTrash()));
    if (kind == "link") {
      EXPECT_TRUE(fs::is_empty(top_ / "sticky"));
    }
  }
}

TEST_F(TopDirTrashTest, AnUnusableTopTrashTakesNothing) {
  // .Trash-UID a link to a folder of the user's, or a file: no trash at
  // all for the mount's files, and nothing made anywhere.
  fs::create_directories(top_ / "ref");
  for (const char* kind : {"link", "file"}) {
    SCOPED_TRACE(kind);
    const fs::path own = top_ / (".Trash-" + Uid());
    fs::remove_all(own);
    if (std::string(kind) == "link") {
      fs::create_directory_symlink("ref", own);
    } else {
      WriteFile(own, "not a folder");
    }
    const fs::path file = top_ / "sweep/A.TXT";
    WriteFile(file, "bytes");
    FreedesktopTrash trash(Environment());
    std::string why;
    EXPECT_FALSE(trash.TrashFor(file.parent_path().string(), why));
    EXPECT_NE(why.find("another file system"), std::string::npos) << why;
    EXPECT_NE(why.find(".Trash-" + Uid()), std::string::npos) << why;
    std::string in_trash;
    EXPECT_FALSE(trash.Take(file.string(), in_trash));
    // Without a home, the same.
    FreedesktopTrash homeless(
        TrashEnvironment{std::nullopt, "relative/data", getuid()});
    EXPECT_FALSE(homeless.TrashFor(file.parent_path().string(), why));
    EXPECT_NE(why.find("no home trash"), std::string::npos) << why;
    EXPECT_FALSE(homeless.Take(file.string(), in_trash));
    EXPECT_EQ(Read(file), "bytes");
    EXPECT_TRUE(fs::is_empty(top_ / "ref"));
    EXPECT_FALSE(fs::exists(top_ / ".Trash"));
    EXPECT_FALSE(fs::exists(HomeTrash()));
  }
}

// A trash that would change a folder kept unchanged: the trash in it, the
// folder the trash's own files/ or info/, told by real paths (a link on the
// way, a trash not made yet); a trash beside it changes nothing there.
TEST_F(FreedesktopTrashTest, ATrashInAFolderKeptUnchangedTakesNothing) {
  fs::create_directories(root_ / "ref/Trash/files");
  fs::create_directory_symlink(root_ / "ref", root_ / "via-link");
  const struct {
    const char* trash;
    const char* folder;
    bool changes;
  } cases[] = {
      {"ref/.local/share/Trash", "ref", true},
      {"ref", "ref", true},
      {"via-link/not-yet/Trash", "ref", true},
      {"ref/Trash", "ref/Trash/files", true},
      {"ref/Trash", "ref/Trash/info", true},
      {"ref/Trash", "ref/Trash/files/deeper", false},
      {"home/data/Trash", "ref", false},
      {"ref2/Trash", "ref", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrashChangesFolder((root_ / c.trash).string(),
                                 (root_ / c.folder).string()),
              c.changes)
        << c.trash << " for " << c.folder;
  }
  // The home trash below a folder kept unchanged takes nothing, makes
  // nothing; another kept folder lets it take the file.
  const fs::path file = root_ / "sweep/A.TXT";
  WriteFile(file, "bytes");
  FreedesktopTrash trash(Environment());
  trash.KeepUnchanged(home_.string(), (root_ / "sweep").string());
  std::string in_trash;
  EXPECT_FALSE(trash.Take(file.string(), in_trash));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(HomeTrash()));
  trash.KeepUnchanged((root_ / "ref").string(), (root_ / "sweep").string());
  EXPECT_TRUE(trash.Take(file.string(), in_trash));
  EXPECT_FALSE(fs::exists(file));
  // A trash inside the sweep folder is the sweep's to change, though the
  // reference folder holds it too (the reference is the sweep folder, or
  // lies in it).
  EXPECT_TRUE(TrashChangesReference(home_.string(), home_.string(),
                                    (root_ / "sweep").string()));
  EXPECT_FALSE(TrashChangesReference(home_.string(), home_.string(),
                                     home_.string()));
  EXPECT_FALSE(TrashChangesReference(home_.string(), root_.string(),
                                     root_.string()));
}

// The steps of a move into the trash that no disk fails on cue, each made
// to fail in turn through the table of system calls: the record's write,
// its close, the move of the file into files/.
enum class TrashFault { kRecordWrite, kRecordClose, kMoveIn };
TrashFault trash_fault = TrashFault::kRecordWrite;
int record_fd = -1;

int RecordingCreateat(int dir, const char* name, int flags, mode_t mode) {
  record_fd = kRealHostErasureCalls.createat(dir, name, flags, mode);
  return record_fd;
}
ssize_t FaultyWrite(int fd, const void* data, size_t size) {
  if (trash_fault == TrashFault::kRecordWrite && fd == record_fd) {
    errno = ENOSPC;
    return -1;
  }
  return kRealHostErasureCalls.write(fd, data, size);
}
int FaultyClose(int fd) {
  const int rc = kRealHostErasureCalls.close(fd);
  if (trash_fault == TrashFault::kRecordClose && fd == record_fd) {
    record_fd = -1;
    errno = EIO;  // closed all the same, as Linux does
    return -1;
  }
  return rc;
}
int FaultyRenameat2(int from_dir, const char* from, int to_dir, const char* to,
                    unsigned flags) {
  if (trash_fault == TrashFault::kMoveIn) {
    errno = EIO;
    return -1;
  }
  return kRealHostErasureCalls.renameat2(from_dir, from, to_dir, to, flags);
}

TEST_F(FreedesktopTrashTest, AFailedStepLeavesTheFileWhereItWasAndNoRecord) {
  const struct {
    const char* name;
    TrashFault fault;
  } cases[] = {
      {"the record's write", TrashFault::kRecordWrite},
      {"the record's close", TrashFault::kRecordClose},
      {"the move into files/", TrashFault::kMoveIn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root_ / "sweep/A.TXT";
    WriteFile(file, "bytes");
    const ino_t inode = InodeOf(file);
    FreedesktopTrash trash(Environment());
    std::string in_trash;
    {
      trash_fault = c.fault;
      record_fd = -1;
      testing::ScopedHostErasureCalls swapped;
      swapped.Calls().createat = RecordingCreateat;
      swapped.Calls().write = FaultyWrite;
      swapped.Calls().close = FaultyClose;
      swapped.Calls().renameat2 = FaultyRenameat2;
      EXPECT_FALSE(trash.Take(file.string(), in_trash));
    }
    EXPECT_EQ(InodeOf(file), inode);
    EXPECT_EQ(Read(file), "bytes");
    // No record of a file the trash does not hold, nor a file in files/.
    for (const char* folder : {"info", "files"}) {
      std::error_code error;
      EXPECT_TRUE(fs::is_empty(HomeTrash() / folder, error) ||
                  !fs::exists(HomeTrash() / folder))
          << folder;
    }
    // With the table whole again the same trash takes it.
    ASSERT_TRUE(trash.Take(file.string(), in_trash));
    EXPECT_EQ(InodeOf(in_trash), inode);
    testing::RemoveTree(HomeTrash());
  }
}

}  // namespace
}  // namespace dupereap
