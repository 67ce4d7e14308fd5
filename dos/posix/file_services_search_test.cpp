// Directory search with DOS mask semantics, the existence tests and the NUL
// device.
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

TEST_F(FileServicesSearchTest, MaskDecidesHiddenSystemAndFolders) {
  struct Case {
    int attr;
    Names names;
  } cases[] = {
      {0, {"arch.txt", "plain.txt", "ro.txt"}},
      {faReadOnly | faArchive, {"arch.txt", "plain.txt", "ro.txt"}},
      {faHidden, {"arch.txt", "hid.txt", "plain.txt", "ro.txt"}},
      {faSysFile, {"arch.txt", "plain.txt", "ro.txt", "sys.txt"}},
      {faDirectory, {".", "..", "arch.txt", "plain.txt", "ro.txt", "sub"}},
      {faDirectory | faHidden,
       {".", "..", "arch.txt", "hid.txt", "hidsub", "plain.txt", "ro.txt",
        "sub"}},
      {faAnyFile,
       {".", "..", "arch.txt", "hid.txt", "hidsub", "plain.txt", "ro.txt",
        "sub", "sys.txt"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", c.attr), c.names)
        << "attr " << c.attr;
  }
}

TEST_F(FileServicesSearchTest, EntriesCarryAttributesAndSizes) {
  SearchRec rec;
  ASSERT_EQ(files->FindFirst("c:\\work\\plain.txt", faAnyFile, rec), 0);
  EXPECT_EQ(rec.attr, 0);
  EXPECT_EQ(rec.size, 5);
  ASSERT_EQ(files->FindFirst("c:\\work\\ro.txt", faAnyFile, rec), 0);
  EXPECT_EQ(rec.attr, faReadOnly);
  ASSERT_EQ(files->FindFirst("c:\\work\\hidsub", faAnyFile, rec), 0);
  EXPECT_EQ(rec.attr, faDirectory | faHidden);
  ASSERT_EQ(files->FindFirst("c:\\work\\*.*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.name, ".");
  EXPECT_EQ(rec.attr, faDirectory);
  files->FindClose(rec);
}

TEST_F(FileServicesSearchTest, VolumeLabelOnlyAtARootAndWhenAsked) {
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faAnyFile),
            (Names{"DRIVE_C", "work"}));
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faVolumeID), Names{"DRIVE_C"});
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory), Names{"work"});
  EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", faVolumeID), Names{});
}

TEST_F(FileServicesSearchTest, ResultCodes) {
  SearchRec rec;
  EXPECT_EQ(files->FindFirst("c:\\work\\*.doc", 0, rec), -dos::kNoMoreFiles);
  EXPECT_EQ(files->FindFirst("c:\\work\\none.txt", 0, rec),
            -dos::kFileNotFound);
  EXPECT_EQ(files->FindFirst("c:\\work\\hid.txt", 0, rec), -dos::kFileNotFound);
  EXPECT_EQ(files->FindFirst("c:\\none\\*.*", faAnyFile, rec),
            -dos::kPathNotFound);
  EXPECT_EQ(files->FindFirst("c:\\work\\plain.txt\\*.*", 0, rec),
            -dos::kPathNotFound);
  EXPECT_EQ(files->FindFirst("q:\\*.*", 0, rec), -dos::kInvalidDrive);
  drives.RemoveDrive('d');
  EXPECT_EQ(files->FindFirst("d:\\*.*", 0, rec), -dos::kNotReady);
  ASSERT_EQ(files->FindFirst("c:\\work\\plain.txt", 0, rec), 0);
  EXPECT_EQ(files->FindNext(rec), -dos::kNoMoreFiles);
  files->FindClose(rec);
  files->FindClose(rec);  // twice, and on a search that found nothing
  EXPECT_EQ(files->FindNext(rec), -dos::kNoMoreFiles);
}

TEST_F(FileServicesSearchTest, RelativePatternsUseTheCurrentDirectory) {
  files->ChDir("c:\\work\\sub");
  drives.WriteFile('c', "work/sub/in.txt");
  EXPECT_EQ(SearchNames(*files, "*.*", 0), Names{"in.txt"});
  EXPECT_EQ(SearchNames(*files, "..\\p*.*", 0), Names{"plain.txt"});
  EXPECT_EQ(SearchNames(*files, "\\work\\r?.txt", 0), Names{"ro.txt"});
}

TEST_F(FileServicesSearchTest, FileExistsIsAPlainSearch) {
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {
      {"c:\\work\\plain.txt", true},  {"c:\\WORK\\PLAIN.TXT", true},
      {"c:\\work\\ro.txt", true},     {"c:\\work\\arch.txt", true},
      {"c:\\work\\hid.txt", false},   {"c:\\work\\sys.txt", false},
      {"c:\\work\\sub", false},       {"c:\\work\\none", false},
      {"c:\\none\\plain.txt", false}, {"q:\\plain.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files->FileExists(c.path), c.exists) << c.path;
}

TEST_F(FileServicesSearchTest, DirectoryExistsAsThePrunerReadsIt) {
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {
      {"c:\\work", true},
      {"c:\\work\\", true},
      {"c:\\WORK\\SUB\\", true},
      {"c:\\work\\hidsub", false},
      {"c:\\work\\plain.txt", false},
      {"c:\\work\\none", false},
      {"c:", true},
      {"c:\\", true},
      {"q:", true},  // a bare drive counts without any disk access
      {"q:\\work", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files->DirectoryExists(c.path), c.exists) << c.path;
  }
}

TEST_F(FileServicesSearchTest, NulIsInEveryExistingFolder) {
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {
      {"c:\\work\\nul", true},
      {"c:\\WORK\\NUL", true},
      {"c:\\work\\sub\\Nul", true},
      {"c:\\nul", true},
      {"d:\\nul", true},
      {"d:nul", true},
      {"work\\nul", true},
      {"c:\\none\\nul", false},
      {"c:\\work\\plain.txt\\nul", false},
      {"q:\\nul", false},
      {"c:\\work\\nul.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files->FileExists(c.path), c.exists) << c.path;
  }
  EXPECT_FALSE(files->DirectoryExists("c:\\work\\nul"));
  drives.RemoveDrive('d');
  EXPECT_FALSE(files->FileExists("d:\\nul"));
}

}  // namespace
}  // namespace dupereap
