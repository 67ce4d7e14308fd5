// Attributes: the write bit, the user.DOSATTRIB extended attribute, hidden
// dot files, and setting them.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "platform/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::TempDrives;

// Checks attribute handling against real host files in temporary drives, in both directions. The
// reading tests set up state with chmod and setxattr, then look at it through FindFirst; the
// writing tests call SetFileAttr, then inspect the mode and the extended attribute directly.
// FileExists and DirectoryExists serve as a second witness, since they answer false for hidden
// entries. The host file system must accept user extended attributes.
class FileServicesAttributesTest : public ::testing::Test {
 protected:
  // Searches with faAnyFile so that hidden entries are found too; when the search fails, its code
  // comes back in place of the attributes.
  int AttrOf(const std::string& path) {
    SearchRec rec;
    int rc = files->FindFirst(path, faAnyFile, rec);
    files->FindClose(rec);
    return rc == 0 ? rec.attr : rc;
  }
  // The value carries no terminating NUL, so its length comes from getxattr. A missing attribute,
  // or one longer than the buffer, gives "(none)".
  std::string Xattr(const std::string& rel) {
    char value[64];
    ssize_t n = getxattr(drives.HostPath('c', rel).c_str(), "user.DOSATTRIB",
                         value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, n);
  }
  // Flags of 0 create or replace the attribute, so one file can take several values in turn. A
  // failed assertion leaves only this helper, not the calling test.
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
  // Declared after drives, which its initializer uses, and so destroyed before it.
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
  // 0x27 also has the read-only bit 0x1, which is ignored. The explicit length 7 keeps the bytes
  // after the NUL; without it the string would end at "0x22".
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
  // 0x20 lacks the hidden bit 0x2, and its presence overrides the dot rule.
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
  // 0644 loses its write bits and becomes 0444; clearing read-only below gives back the owner's
  // alone.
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
  // The stored value includes the folder bit: 0x10 | 0x2 = 0x12, though only faHidden was passed.
  EXPECT_EQ(Xattr("sub"), "0x12");
  EXPECT_FALSE(files->DirectoryExists("c:\\sub"));
  drives.WriteFile('c', ".rc");
  EXPECT_EQ(files->SetFileAttr("c:\\.rc", faArchive), 0);
  EXPECT_TRUE(files->FileExists("c:\\.rc"));
}

TEST_F(FileServicesAttributesTest, SetFileAttrReportsCodes) {
  EXPECT_EQ(files->SetFileAttr("c:\\none.txt", faArchive), -dos::kFileNotFound);
  EXPECT_EQ(files->SetFileAttr("c:\\none\\a.txt", faArchive),
            -dos::kPathNotFound);
  EXPECT_EQ(files->SetFileAttr("c:\\nul", faArchive), -dos::kAccessDenied);
  EXPECT_EQ(files->SetFileAttr("q:\\a.txt", faArchive), -dos::kInvalidDrive);
  // A removed drive reports kNotReady, unlike q: above, which is kInvalidDrive.
  drives.RemoveDrive('d');
  EXPECT_EQ(files->SetFileAttr("d:\\a.txt", faArchive), -dos::kNotReady);
}

}  // namespace
}  // namespace dupereap
