// Attributes: the write bit, the user.DOSATTRIB extended attribute, hidden
// dot files, and setting them.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dos/posix/dos_attributes.h"

#include "dos/dos_error.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::TempDrives;

class FileServicesAttributesTest : public ::testing::Test {
 protected:
  int AttrOf(const std::string& path) {
    SearchRec rec;
    int rc = files->FindFirst(path, faAnyFile, rec);
    files->FindClose(rec);
    return rc == 0 ? rec.attr : rc;
  }
  std::string Xattr(const std::string& rel) {
    char value[64];
    ssize_t n = getxattr(drives.HostPath('c', rel).c_str(), "user.DOSATTRIB",
                         value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, n);
  }
  void SetXattr(const std::string& rel, const std::string& value) {
    ASSERT_EQ(setxattr(drives.HostPath('c', rel).c_str(), "user.DOSATTRIB",
                       value.data(), value.size(), 0),
              0);
  }
  mode_t Mode(const std::string& rel) {
    struct stat st {};
    stat(drives.HostPath('c', rel).c_str(), &st);
    return st.st_mode & 0777;
  }

  TempDrives drives;
  std::unique_ptr<FileServices> files = drives.MakeServices();
};

TEST_F(FileServicesAttributesTest, ReadOnlyIsTheOwnersWriteBit) {
  drives.WriteFile('c', "a.txt");
  chmod(drives.HostPath('c', "a.txt").c_str(), 0577);  // others may write
  EXPECT_EQ(AttrOf("c:\\a.txt"), faReadOnly);
  chmod(drives.HostPath('c', "a.txt").c_str(), 0200);
  EXPECT_EQ(AttrOf("c:\\a.txt"), 0);
}

TEST_F(FileServicesAttributesTest, DosAttribGivesHiddenSystemArchive) {
  drives.WriteFile('c', "a.txt");
  for (auto [value, attr] : std::vector<std::pair<std::string, int>>{
           {"0x2", faHidden},
           {"0x4", faSysFile},
           {"0x20", faArchive},
           {"0x27", faHidden | faSysFile | faArchive},
           {"0x1", 0},  // read-only comes from the write bit only
           {std::string("0x22\0\x04\x00", 7), faHidden | faArchive},
           {"junk", 0}}) {
    SetXattr("a.txt", value);
    EXPECT_EQ(AttrOf("c:\\a.txt"), attr) << value;
  }
}

TEST_F(FileServicesAttributesTest, DotNamesAreHiddenUnlessDosAttribSaysNot) {
  drives.WriteFile('c', ".profile");
  drives.MakeFolder('c', ".cache");
  EXPECT_EQ(AttrOf("c:\\.profile"), faHidden);
  EXPECT_EQ(AttrOf("c:\\.cache"), faHidden | faDirectory);
  EXPECT_FALSE(files->FileExists("c:\\.profile"));
  EXPECT_FALSE(files->DirectoryExists("c:\\.cache"));
  SetXattr(".profile", "0x20");
  EXPECT_EQ(AttrOf("c:\\.profile"), faArchive);
  EXPECT_TRUE(files->FileExists("c:\\.profile"));
}

TEST_F(FileServicesAttributesTest, SetFileAttrWritesDosAttribAndWriteBit) {
  drives.WriteFile('c', "a.txt");
  chmod(drives.HostPath('c', "a.txt").c_str(), 0644);
  EXPECT_EQ(files->SetFileAttr("c:\\a.txt", faReadOnly | faHidden), 0);
  EXPECT_EQ(AttrOf("c:\\a.txt"), faReadOnly | faHidden);
  EXPECT_EQ(Xattr("a.txt"), "0x3");
  EXPECT_EQ(Mode("a.txt"), 0444u);
  EXPECT_FALSE(files->FileExists("c:\\a.txt"));

  // The forced erase's reset: archive only clears read-only, hidden, system.
  EXPECT_EQ(files->SetFileAttr("c:\\a.txt", faArchive), 0);
  EXPECT_EQ(AttrOf("c:\\a.txt"), faArchive);
  EXPECT_EQ(Xattr("a.txt"), "0x20");
  EXPECT_EQ(Mode("a.txt"), 0644u);
  EXPECT_TRUE(files->FileExists("c:\\a.txt"));
  files->Erase("c:\\a.txt");
}

TEST_F(FileServicesAttributesTest, SetFileAttrOnFoldersAndDotFiles) {
  drives.MakeFolder('c', "sub");
  EXPECT_EQ(files->SetFileAttr("c:\\sub", faHidden), 0);
  EXPECT_EQ(AttrOf("c:\\sub"), faDirectory | faHidden);
  EXPECT_EQ(Xattr("sub"), "0x12");
  EXPECT_FALSE(files->DirectoryExists("c:\\sub"));
  drives.WriteFile('c', ".rc");
  EXPECT_EQ(files->SetFileAttr("c:\\.rc", faArchive), 0);
  EXPECT_TRUE(files->FileExists("c:\\.rc"));
}

// Attributes read once the file's change time had settled are kept for the
// next searches; a change by another program stamps the file anew and shows
// at once, through a plain search and a wildcard one alike.
TEST_F(FileServicesAttributesTest, ChangeAfterAKeptReadShowsAtOnce) {
  drives.WriteFile('c', "f/a.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // settled
  EXPECT_EQ(AttrOf("c:\\f\\a.txt"), 0);
  EXPECT_EQ(AttrOf("c:\\f\\a.*"), 0);
  SetXattr("f/a.txt", "0x2");
  EXPECT_EQ(AttrOf("c:\\f\\a.txt"), faHidden);
  EXPECT_FALSE(files->FileExists("c:\\f\\a.txt"));
  SetXattr("f/a.txt", "0x20");
  EXPECT_EQ(AttrOf("c:\\f\\a.*"), faArchive);
  EXPECT_TRUE(files->FileExists("c:\\f\\a.txt"));
}

TEST(StoredAttributeCacheTest, KeepsOnlySettledReadsAndOnlyForTheSameStamp) {
  struct stat st {};
  st.st_dev = 1;
  st.st_ino = 2;
  st.st_ctim = {1000, 500};  // fine-grained stamps
  st.st_mtim = st.st_ctim;
  const int64_t stamp = 1000LL * 1000000000 + 500;
  {
    StoredAttributeCache cache;
    cache.Keep(st, uint8_t{0x22}, stamp + 100);  // read in the stamp's tick
    EXPECT_FALSE(cache.Find(st).has_value());
  }
  StoredAttributeCache cache;
  cache.Keep(st, uint8_t{0x22}, stamp + 50000000);  // 50 ms later
  ASSERT_TRUE(cache.Find(st).has_value());
  EXPECT_EQ(*cache.Find(st), uint8_t{0x22});
  struct stat changed = st;
  changed.st_ctim.tv_nsec += 1;
  EXPECT_FALSE(cache.Find(changed).has_value());
  struct stat other = st;
  other.st_ino = 3;
  EXPECT_FALSE(cache.Find(other).has_value());
  cache.Keep(changed, std::nullopt, stamp + 50000000);
  ASSERT_TRUE(cache.Find(changed).has_value());
  EXPECT_FALSE(cache.Find(changed)->has_value());  // none, and known so
}

// Many files on a few devices, with inodes that follow one another and the
// same inode on two devices: each keeps its own answer through the table's
// growth, a second read of a file replaces its first, and none is mixed up
// with another.
TEST(StoredAttributeCacheTest, KeepsEachFileApartAcrossDevicesAndGrowth) {
  const int64_t stamp = 1000LL * 1000000000;
  const int64_t later = stamp + 50000000;
  auto stat_of = [](uint64_t device, uint64_t inode, int64_t nsec) {
    struct stat st {};
    st.st_dev = device;
    st.st_ino = inode;
    st.st_ctim = {1000, 500 + nsec};  // fine-grained stamps
    st.st_mtim = st.st_ctim;
    return st;
  };
  // The answer kept for file i of device d: none for most, a value for some.
  auto answer = [](uint64_t d, uint64_t i) -> std::optional<uint8_t> {
    if ((i + d) % 7 != 0) return std::nullopt;
    return static_cast<uint8_t>((i * 3 + d) & 0x27);
  };
  const uint64_t devices[] = {1, 0xFFFFFFFF00000001ULL, 77};
  const uint64_t kFiles = 20000;
  StoredAttributeCache cache;
  for (uint64_t i = 0; i < kFiles; ++i) {
    for (uint64_t d : devices) {
      cache.Keep(stat_of(d, 1000 + i, 0), answer(d, i), later);
    }
  }
  // Files of a device never read are unknown, whatever their inode.
  EXPECT_FALSE(cache.Find(stat_of(2, 1000, 0)).has_value());
  EXPECT_FALSE(cache.Find(stat_of(1, 999, 0)).has_value());
  // A new read of every third file of device 77, with a later stamp.
  for (uint64_t i = 0; i < kFiles; i += 3) {
    cache.Keep(stat_of(77, 1000 + i, 9), uint8_t{0x20}, later);
  }
  for (uint64_t i = 0; i < kFiles; ++i) {
    for (uint64_t d : devices) {
      const bool reread = d == 77 && i % 3 == 0;
      const auto found = cache.Find(stat_of(d, 1000 + i, reread ? 9 : 0));
      ASSERT_TRUE(found.has_value()) << d << " " << i;
      EXPECT_EQ(*found, reread ? std::optional<uint8_t>(0x20) : answer(d, i))
          << d << " " << i;
      // The stamp it was read with, and only that one.
      EXPECT_FALSE(
          cache.Find(stat_of(d, 1000 + i, reread ? 0 : 1)).has_value())
          << d << " " << i;
    }
  }
}

// A file system that keeps no extended attributes is not asked again, but
// only that one: a file on another device, or on a file system mounted later
// that has the device number the first had, shows its DOSATTRIB all the same.
TEST(FileServicesAttributesOnMountsTest, NoAttributesAreLearntPerDeviceOnly) {
  for (FolderValidation validation :
       {FolderValidation::kChangeNotices, FolderValidation::kStamps}) {
    SCOPED_TRACE(validation == FolderValidation::kStamps ? "stamps"
                                                         : "notices");
    TempDrives drives("c");
    drives.WriteFile('c', "disk/h.txt");
    ASSERT_EQ(setxattr(drives.HostPath('c', "disk/h.txt").c_str(),
                       "user.DOSATTRIB", "0x2", 3, 0),
              0);
    const std::string mnt = drives.MakeFolder('c', "mnt");
    if (mount("none", mnt.c_str(), "ramfs", 0, nullptr) != 0) {
      GTEST_SKIP() << "cannot mount here";
    }
    struct Unmount {
      std::string at;
      ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    drives.WriteFile('c', "mnt/plain.txt");
    drives.WriteFile('c', "mnt/.dot");
    char value[8];
    if (getxattr((mnt + "/plain.txt").c_str(), "user.DOSATTRIB", value,
                 sizeof value) >= 0 ||
        (errno != ENOTSUP && errno != EOPNOTSUPP)) {
      GTEST_SKIP() << "ramfs keeps extended attributes here";
    }
    auto files = drives.MakeServices(validation);
    auto attr_of = [&](const std::string& path) {
      SearchRec rec;
      const int rc = files->FindFirst(path, faAnyFile, rec);
      files->FindClose(rec);
      return rc == 0 ? rec.attr : rc;
    };
    EXPECT_EQ(testing::SearchNames(*files, "c:\\mnt\\*.*", faAnyFile),
              (std::vector<std::string>{".", "..", ".dot", "plain.txt"}));
    EXPECT_EQ(attr_of("c:\\mnt\\.dot"), faHidden);
    EXPECT_EQ(attr_of("c:\\mnt\\plain.txt"), 0);
    EXPECT_EQ(attr_of("c:\\disk\\h.txt"), faHidden);  // another device

    struct stat before {};
    ASSERT_EQ(lstat((mnt + "/plain.txt").c_str(), &before), 0);
    ASSERT_EQ(umount2(mnt.c_str(), MNT_DETACH), 0);
    ASSERT_EQ(mount("none", mnt.c_str(), "tmpfs", 0, "size=64k"), 0);
    drives.WriteFile('c', "mnt/t.txt");
    if (setxattr((mnt + "/t.txt").c_str(), "user.DOSATTRIB", "0x2", 3, 0) !=
        0) {
      continue;  // no user attributes on tmpfs either
    }
    struct stat after {};
    ASSERT_EQ(lstat((mnt + "/t.txt").c_str(), &after), 0);
    SCOPED_TRACE(before.st_dev == after.st_dev ? "same device number"
                                               : "another device number");
    EXPECT_EQ(attr_of("c:\\mnt\\t.txt"), faHidden);
    EXPECT_EQ(attr_of("c:\\mnt\\t.*"), faHidden);
  }
}

}  // namespace
}  // namespace dupereap
