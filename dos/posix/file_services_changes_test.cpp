// Changes made behind the services' back show at the very next call, with
// either way of knowing a folder unchanged, and however soon they come after
// the services last looked: the view never lets a path name a file it no
// longer names.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "dos/dos_error.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::IOErrorCodeOf;
using testing::TempDrives;

ino_t HostInode(const std::string& host_path) {
  struct stat st {};
  return lstat(host_path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct Change {
  const char* what;
  // Made by another program once the services have looked at every folder
  // of the tree below.
  std::function<void(TempDrives&)> apply;
  // What the services must see right after.
  std::function<void(TempDrives&, FileServices&)> check;
};

const Change kChanges[] = {
    {"a file added",
     [](TempDrives& d) { d.WriteFile('c', "top/sub/new.txt", "n"); },
     [](TempDrives&, FileServices& f) {
       EXPECT_TRUE(f.FileExists("c:\\top\\sub\\new.txt"));
     }},
    {"a file removed",
     [](TempDrives& d) {
       unlink(d.HostPath('c', "top/sub/a.txt").c_str());
     },
     [](TempDrives&, FileServices& f) {
       EXPECT_FALSE(f.FileExists("c:\\top\\sub\\a.txt"));
       EXPECT_EQ(IOErrorCodeOf([&] { f.Erase("c:\\top\\sub\\a.txt"); }),
                 dos::kFileNotFound);
     }},
    {"a name now collides",
     [](TempDrives& d) { d.WriteFile('c', "top/sub/A.TXT", "other"); },
     [](TempDrives& d, FileServices& f) {
       EXPECT_FALSE(f.FileExists("c:\\top\\sub\\a.txt"));
       EXPECT_EQ(IOErrorCodeOf([&] { f.Erase("c:\\top\\sub\\a.txt"); }),
                 dos::kFileNotFound);
       EXPECT_NE(HostInode(d.HostPath('c', "top/sub/a.txt")), 0u);  // both
     }},
    {"a file replaced by a link",
     [](TempDrives& d) {
       std::string a = d.HostPath('c', "top/sub/a.txt");
       unlink(a.c_str());
       EXPECT_EQ(symlink("b.txt", a.c_str()), 0);
     },
     [](TempDrives&, FileServices& f) {
       EXPECT_FALSE(f.FileExists("c:\\top\\sub\\a.txt"));
       EXPECT_FALSE(f.Identify("c:\\top\\sub\\a.txt").has_value());
     }},
    {"a folder renamed",
     [](TempDrives& d) {
       std::rename(d.HostPath('c', "top/sub").c_str(),
                   d.HostPath('c', "top/moved").c_str());
     },
     [](TempDrives&, FileServices& f) {
       EXPECT_FALSE(f.FileExists("c:\\top\\sub\\a.txt"));
       EXPECT_TRUE(f.FileExists("c:\\top\\moved\\a.txt"));
       EXPECT_EQ(IOErrorCodeOf([&] { f.OpenRead("c:\\top\\sub\\a.txt"); }),
                 dos::kPathNotFound);
     }},
    {"a folder higher up replaced by another of the same name",
     [](TempDrives& d) {
       std::rename(d.HostPath('c', "top").c_str(),
                   d.HostPath('c', "old").c_str());
       d.WriteFile('c', "top/sub/a.txt", "replacement");
     },
     [](TempDrives& d, FileServices& f) {
       std::optional<FileIdentity> id = f.Identify("c:\\top\\sub\\a.txt");
       ASSERT_TRUE(id.has_value());
       EXPECT_EQ(id->inode, HostInode(d.HostPath('c', "top/sub/a.txt")));
       EXPECT_FALSE(f.FileExists("c:\\top\\sub\\b.txt"));
       EXPECT_TRUE(f.FileExists("c:\\old\\sub\\b.txt"));
     }},
    {"a folder replaced by a link to another",
     [](TempDrives& d) {
       std::rename(d.HostPath('c', "top/sub").c_str(),
                   d.HostPath('c', "elsewhere").c_str());
       EXPECT_EQ(symlink("../elsewhere", d.HostPath('c', "top/sub").c_str()), 0);
     },
     [](TempDrives&, FileServices& f) {
       EXPECT_FALSE(f.FileExists("c:\\top\\sub\\a.txt"));
       EXPECT_FALSE(f.DirectoryExists("c:\\top\\sub"));
       EXPECT_EQ(IOErrorCodeOf([&] { f.Erase("c:\\top\\sub\\a.txt"); }),
                 dos::kPathNotFound);
     }},
    {"the drive's folder removed",
     [](TempDrives& d) { d.RemoveDrive('c'); },
     [](TempDrives&, FileServices& f) {
       EXPECT_EQ(IOErrorCodeOf([&] { f.OpenRead("c:\\top\\sub\\a.txt"); }),
                 dos::kNotReady);
     }},
};

// Every test runs with either way of knowing a folder unchanged.
class FileServicesChangesTest
    : public ::testing::TestWithParam<FolderValidation> {};

INSTANTIATE_TEST_SUITE_P(
    BothValidations, FileServicesChangesTest,
    ::testing::Values(FolderValidation::kChangeNotices,
                      FolderValidation::kStamps),
    [](const ::testing::TestParamInfo<FolderValidation>& info) {
      return std::string(info.param == FolderValidation::kStamps
                             ? "Stamps"
                             : "ChangeNotices");
    });

// Every entry a wildcard search finds, with its attributes and size.
std::map<std::string, std::pair<int, int64_t>> SearchFound(
    FileServices& files, const std::string& pattern) {
  std::map<std::string, std::pair<int, int64_t>> found;
  SearchRec rec;
  for (int rc = files.FindFirst(pattern, faAnyFile, rec); rc == 0;
       rc = files.FindNext(rec)) {
    found[rec.name] = {rec.attr, rec.size};
  }
  files.FindClose(rec);
  return found;
}

// What a search reports of a file, sizes and attributes, is as of the
// search, however recently the folder was read, and through whichever name
// another program changed the file: a second hard link in a folder the
// services never read tells the listed folder nothing (neither the write
// nor the link itself makes a notice there), so no listing can vouch for
// its entries' stats.
TEST_P(FileServicesChangesTest, SearchShowsSizesAndAttributesOfNow) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> apply;  // on a host name
    std::pair<int, int64_t> expected;                    // attr, size
  } cases[] = {
      {"written longer",
       [](const std::string& file) {
         FILE* f = std::fopen(file.c_str(), "ab");
         std::fputs("more", f);
         std::fclose(f);
       },
       {0, 5}},
      {"truncated",
       [](const std::string& file) { ASSERT_EQ(truncate(file.c_str(), 0), 0); },
       {0, 0}},
      {"made read-only",
       [](const std::string& file) { chmod(file.c_str(), 0444); },
       {faReadOnly, 1}},
      {"given the archive attribute",
       [](const std::string& file) {
         ASSERT_EQ(setxattr(file.c_str(), "user.DOSATTRIB", "0x20", 4, 0), 0);
       },
       {faArchive, 1}},
  };
  for (const Case& c : cases) {
    for (bool through_other_link : {false, true}) {
      SCOPED_TRACE(std::string(c.what) +
                   (through_other_link ? " through another link" : ""));
      TempDrives drives("c");
      const std::string file = drives.WriteFile('c', "f/a.txt", "a");
      const std::string other = drives.MakeFolder('c', "g") + "/a.txt";
      ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
      auto files = drives.MakeServices(GetParam());
      // Read by a walk, then by a search, each a call of its own.
      files->ChDir("c:\\f");
      ASSERT_EQ(SearchFound(*files, "c:\\f\\*.*")["a.txt"],
                (std::pair<int, int64_t>{0, 1}));
      c.apply(through_other_link ? other : file);
      EXPECT_EQ(SearchFound(*files, "c:\\f\\*.*")["a.txt"], c.expected);
      c.apply(through_other_link ? file : other);  // again, a call later
      EXPECT_EQ(SearchFound(*files, "*.*")["a.txt"].first, c.expected.first);
    }
  }
}

TEST_P(FileServicesChangesTest, ChangesBehindTheBackShowAtOnce) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.what);
    TempDrives drives("c");
    drives.WriteFile('c', "top/sub/a.txt", "a");
    drives.WriteFile('c', "top/sub/b.txt", "b");
    auto files = drives.MakeServices(GetParam());
    // Every folder on the way is now in the services' cache.
    ASSERT_TRUE(files->FileExists("c:\\top\\sub\\a.txt"));
    ASSERT_TRUE(files->FileExists("c:\\top\\sub\\b.txt"));
    change.apply(drives);
    change.check(drives, *files);
  }
}

// The services' own erasure keeps the folder's view without reading it
// again; another program's change right after it still shows.
TEST_P(FileServicesChangesTest, ChangesRightAfterAnOwnErasureShow) {
  TempDrives drives("c");
  drives.WriteFile('c', "f/a.txt", "a");
  drives.WriteFile('c', "f/b.txt", "b");
  drives.WriteFile('c', "f/c.txt", "c");
  auto files = drives.MakeServices(GetParam());
  ASSERT_TRUE(files->FileExists("c:\\f\\a.txt"));
  files->Erase("c:\\f\\a.txt");
  EXPECT_FALSE(files->FileExists("c:\\f\\a.txt"));
  EXPECT_TRUE(files->FileExists("c:\\f\\b.txt"));

  files->Erase("c:\\f\\b.txt");
  drives.WriteFile('c', "f/a.txt", "again");  // by another program
  EXPECT_TRUE(files->FileExists("c:\\f\\a.txt"));
  EXPECT_FALSE(files->FileExists("c:\\f\\b.txt"));

  files->Erase("c:\\f\\a.txt");
  drives.WriteFile('c', "f/C.TXT", "twin");  // c.txt now collides
  EXPECT_FALSE(files->FileExists("c:\\f\\c.txt"));
  EXPECT_EQ(IOErrorCodeOf([&] { files->Erase("c:\\f\\c.txt"); }),
            dos::kFileNotFound);
}

// The checked erasure resolves both of its paths with one look at the
// change notices; a change made right after it, in either folder, still
// shows at the next call.
TEST_P(FileServicesChangesTest, ChangesRightAfterACheckedErasureShow) {
  TempDrives drives("c");
  for (const char* name : {"ref/a.txt", "ref/b.txt", "sweep/a.txt",
                           "sweep/b.txt"}) {
    drives.WriteFile('c', name, "same");
  }
  auto files = drives.MakeServices(GetParam());
  std::optional<FileIdentity> sweep_a = files->Identify("c:\\sweep\\a.txt");
  std::optional<FileIdentity> sweep_b = files->Identify("c:\\sweep\\b.txt");
  std::optional<FileIdentity> ref_a = files->Identify("c:\\ref\\a.txt");
  std::optional<FileIdentity> ref_b = files->Identify("c:\\ref\\b.txt");
  ASSERT_TRUE(sweep_a && sweep_b && ref_a && ref_b);
  files->EraseIfUnchanged("c:\\sweep\\a.txt", *sweep_a, "c:\\ref\\a.txt",
                          *ref_a);
  // By another program: b.txt no longer names one file.
  drives.WriteFile('c', "sweep/B.TXT", "twin");
  EXPECT_EQ(IOErrorCodeOf([&] {
              files->EraseIfUnchanged("c:\\sweep\\b.txt", *sweep_b,
                                      "c:\\ref\\b.txt", *ref_b);
            }),
            dos::kFileNotFound);
  EXPECT_NE(HostInode(drives.HostPath('c', "sweep/b.txt")), 0u);
  EXPECT_NE(HostInode(drives.HostPath('c', "sweep/B.TXT")), 0u);
  // And in the folder each call resolves last.
  unlink(drives.HostPath('c', "ref/b.txt").c_str());
  EXPECT_FALSE(files->FileExists("c:\\ref\\b.txt"));
  EXPECT_FALSE(files->FileExists("c:\\sweep\\b.txt"));
  EXPECT_FALSE(files->FileExists("c:\\sweep\\a.txt"));
  EXPECT_TRUE(files->FileExists("c:\\ref\\a.txt"));
}

// A search that takes its names from a view found valid, and only its
// entries' stats afresh, still leaves out a pseudo file system mounted over
// a listed folder since: the folder's stamps do not move for a mount over an
// entry, so that folder is read again. Nor does any path reach into it: the
// parent's view still lists it as a plain folder.
TEST_P(FileServicesChangesTest, PseudoMountOverAListedFolderIsLeftOut) {
  TempDrives drives("c");
  drives.WriteFile('c', "top/sub/a.txt", "a");
  drives.WriteFile('c', "top/b.txt", "b");
  // Past the tick of the last change, so that a view of top read now is
  // kept by its stamps.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  auto files = drives.MakeServices(GetParam());
  ASSERT_EQ(SearchFound(*files, "c:\\top\\*.*").count("sub"), 1u);
  ASSERT_EQ(SearchFound(*files, "c:\\top\\*.*").count("sub"), 1u);
  ASSERT_TRUE(files->FileExists("c:\\top\\sub\\a.txt"));
  std::string sub = drives.HostPath('c', "top/sub");
  if (mount("proc", sub.c_str(), "proc", 0, nullptr) != 0) {
    GTEST_SKIP() << "cannot mount here";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{sub};
  EXPECT_FALSE(files->DirectoryExists("c:\\top\\sub"));
  EXPECT_FALSE(files->Identify("c:\\top\\sub\\self").has_value());
  EXPECT_FALSE(files->Identify("c:\\top\\sub\\uptime").has_value());
  EXPECT_THROW(files->OpenRead("c:\\top\\sub\\uptime"), IOError);
  const auto found = SearchFound(*files, "c:\\top\\*.*");
  EXPECT_EQ(found.count("sub"), 0u);
  EXPECT_EQ(found.count("b.txt"), 1u);
}

// A file system mounted over a folder the services have listed: paths below
// it name the mounted files, never those now hidden under it.
TEST_P(FileServicesChangesTest, MountOverAListedFolderShows) {
  TempDrives drives("c");
  drives.WriteFile('c', "top/sub/a.txt", "a");
  auto files = drives.MakeServices(GetParam());
  ASSERT_TRUE(files->FileExists("c:\\top\\sub\\a.txt"));
  std::string sub = drives.HostPath('c', "top/sub");
  if (mount("none", sub.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount here";
  }
  drives.WriteFile('c', "top/sub/mounted.txt", "m");
  EXPECT_TRUE(files->FileExists("c:\\top\\sub\\mounted.txt"));
  EXPECT_FALSE(files->FileExists("c:\\top\\sub\\a.txt"));
  EXPECT_EQ(IOErrorCodeOf([&] { files->Erase("c:\\top\\sub\\a.txt"); }),
            dos::kFileNotFound);
  ASSERT_EQ(umount2(sub.c_str(), MNT_DETACH), 0);
  EXPECT_TRUE(files->FileExists("c:\\top\\sub\\a.txt"));
  EXPECT_FALSE(files->FileExists("c:\\top\\sub\\mounted.txt"));
}

}  // namespace
}  // namespace dupereap
