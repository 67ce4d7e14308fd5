// Searches as only the POSIX layer makes them: attributes from
// user.DOSATTRIB and the mode, the drive's label. The searches' DOS rules
// (attributes asked for, wildcards, codes, existence tests, NUL) are the
// contract's (dos/testing/file_services_contract_test.cpp).
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::SearchNames;
using testing::TempDrives;
using Names = std::vector<std::string>;

class FileServicesSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives.WriteFile('c', "work/plain.txt", "12345");
    drives.WriteFile('c', "work/ro.txt");
    chmod(drives.HostPath('c', "work/ro.txt").c_str(), 0444);
    drives.WriteFile('c', "work/arch.txt");
    SetXattr("work/arch.txt", "0x20");
    drives.WriteFile('c', "work/hid.txt");
    SetXattr("work/hid.txt", "0x2");
    drives.WriteFile('c', "work/sys.txt");
    SetXattr("work/sys.txt", "0x4");
    drives.MakeFolder('c', "work/sub");
    drives.MakeFolder('c', "work/hidsub");
    SetXattr("work/hidsub", "0x12");
  }
  void SetXattr(const std::string& rel, const std::string& value) {
    ASSERT_EQ(setxattr(drives.HostPath('c', rel).c_str(), "user.DOSATTRIB",
                       value.data(), value.size(), 0),
              0);
  }

  TempDrives drives;
  std::unique_ptr<FileServices> files = drives.MakeServices();
};

// The attributes are user.DOSATTRIB's, as another program (Samba) writes
// it, and read-only is the mode's; a file that never had the attribute is
// exactly 0, without the archive bit Windows would give it.
TEST_F(FileServicesSearchTest, AttributesAreDosattribsAndTheModes) {
  const struct {
    const char* path;
    int attr;
  } cases[] = {
      {"c:\\work\\plain.txt", 0},
      {"c:\\work\\ro.txt", faReadOnly},
      {"c:\\work\\arch.txt", faArchive},
      {"c:\\work\\hid.txt", faHidden},
      {"c:\\work\\sys.txt", faSysFile},
      {"c:\\work\\sub", faDirectory},
      {"c:\\work\\hidsub", faDirectory | faHidden},
  };
  SearchRec rec;
  for (const auto& c : cases) {
    ASSERT_EQ(files->FindFirst(c.path, faAnyFile, rec), 0) << c.path;
    EXPECT_EQ(rec.attr, c.attr) << c.path;
    files->FindClose(rec);
  }
  ASSERT_EQ(files->FindFirst("c:\\work\\plain.txt", 0, rec), 0);
  EXPECT_EQ(rec.size, 5);
  files->FindClose(rec);
  ASSERT_EQ(files->FindFirst("c:\\work\\*.*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.name, ".");
  EXPECT_EQ(rec.attr, faDirectory);
  files->FindClose(rec);
  // And they decide what a plain search lists.
  EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", 0),
            (Names{"arch.txt", "plain.txt", "ro.txt"}));
}

// The label is the drive's name, DRIVE_C (the contract says only that there
// is at most one).
TEST_F(FileServicesSearchTest, VolumeLabelIsTheDrivesName) {
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faAnyFile),
            (Names{"DRIVE_C", "work"}));
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faVolumeID), Names{"DRIVE_C"});
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory), Names{"work"});
  EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", faVolumeID), Names{});
}

}  // namespace
}  // namespace dupereap
