// Changes made behind the services' back show at the very next call, with
// either way of knowing a folder unchanged, and however soon they come after
// the services last looked: the view never lets a path name a file it no
// longer names.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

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
       symlink("b.txt", a.c_str());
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
       symlink("../elsewhere", d.HostPath('c', "top/sub").c_str());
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

TEST(FileServicesChangesTest, ChangesBehindTheBackShowAtOnce) {
  for (FolderValidation validation :
       {FolderValidation::kChangeNotices, FolderValidation::kStamps}) {
    for (const Change& change : kChanges) {
      SCOPED_TRACE(std::string(change.what) +
                   (validation == FolderValidation::kStamps ? " (stamps)"
                                                            : " (notices)"));
      TempDrives drives("c");
      drives.WriteFile('c', "top/sub/a.txt", "a");
      drives.WriteFile('c', "top/sub/b.txt", "b");
      auto files = drives.MakeServices(validation);
      // Every folder on the way is now in the services' cache.
      ASSERT_TRUE(files->FileExists("c:\\top\\sub\\a.txt"));
      ASSERT_TRUE(files->FileExists("c:\\top\\sub\\b.txt"));
      change.apply(drives);
      change.check(drives, *files);
    }
  }
}

// The services' own erasure keeps the folder's view without reading it
// again; another program's change right after it still shows.
TEST(FileServicesChangesTest, ChangesRightAfterAnOwnErasureShow) {
  for (FolderValidation validation :
       {FolderValidation::kChangeNotices, FolderValidation::kStamps}) {
    SCOPED_TRACE(validation == FolderValidation::kStamps ? "stamps"
                                                         : "notices");
    TempDrives drives("c");
    drives.WriteFile('c', "f/a.txt", "a");
    drives.WriteFile('c', "f/b.txt", "b");
    drives.WriteFile('c', "f/c.txt", "c");
    auto files = drives.MakeServices(validation);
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
}

// The checked erasure resolves both of its paths with one look at the
// change notices; a change made right after it, in either folder, still
// shows at the next call.
TEST(FileServicesChangesTest, ChangesRightAfterACheckedErasureShow) {
  for (FolderValidation validation :
       {FolderValidation::kChangeNotices, FolderValidation::kStamps}) {
    SCOPED_TRACE(validation == FolderValidation::kStamps ? "stamps"
                                                         : "notices");
    TempDrives drives("c");
    for (const char* name : {"ref/a.txt", "ref/b.txt", "sweep/a.txt",
                             "sweep/b.txt"}) {
      drives.WriteFile('c', name, "same");
    }
    auto files = drives.MakeServices(validation);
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
}

// A file system mounted over a folder the services have listed: paths below
// it name the mounted files, never those now hidden under it.
TEST(FileServicesChangesTest, MountOverAListedFolderShows) {
  for (FolderValidation validation :
       {FolderValidation::kChangeNotices, FolderValidation::kStamps}) {
    SCOPED_TRACE(validation == FolderValidation::kStamps ? "stamps"
                                                         : "notices");
    TempDrives drives("c");
    drives.WriteFile('c', "top/sub/a.txt", "a");
    auto files = drives.MakeServices(validation);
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
}

}  // namespace
}  // namespace dupereap
