// The erasure of a compared file: only while it is the file compared,
// unchanged; never when its going takes or changes the file it matched; the
// folder's view right afterwards; a forced attribute reset that changes
// nothing outside the erased name.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/posix/erasure_fixture.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::IOErrorCodeOf;
using testing::TempDrives;

const char* const kSweep = testing::kErasureSweep;
const char* const kRef = testing::kErasureRef;

class FileServicesErasureTest : public testing::ErasureFixture {
 protected:
  // The names of the sweep folder, as the services list them now.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    SearchRec rec;
    for (int rc = files->FindFirst("c:\\sweep\\*.*", faAnyFile, rec); rc == 0;
         rc = files->FindNext(rec)) {
      if (rec.name != "." && rec.name != "..") names.push_back(rec.name);
    }
    files->FindClose(rec);
    return names;
  }

  // The host names of the sweep folder on disk.
  std::vector<std::string> OnDisk() { return OnDiskIn(Host("sweep")); }
};

TEST_F(FileServicesErasureTest, ErasesTheFileCompared) {
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_EQ(Listed(), (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
  files->EraseIfUnchanged(kSweep, sweep, kRef, ref);
  EXPECT_EQ(OnDisk(), std::vector<std::string>{"OTHER.TXT"});
  EXPECT_EQ(Listed(), std::vector<std::string>{"OTHER.TXT"});
  EXPECT_FALSE(files->FileExists(kSweep));
  EXPECT_TRUE(files->FileExists(kRef));
}

TEST_F(FileServicesErasureTest, RefusesWhenEitherFileIsNotAsCompared) {
  struct Case {
    const char* name;
    std::function<void()> change;
    int code;
  };
  auto write_at = [](const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "s", 1, 0), 1);  // the same byte: only stamps tell
    close(fd);
  };
  const Case cases[] = {
      {"sweep file written in place", [&] { write_at(Host("sweep/A.TXT")); },
       dos::kFileNotFound},
      {"sweep file replaced by a rename",
       [&] {
         std::ofstream(Host("sweep/new")) << "same";
         std::rename(Host("sweep/new").c_str(), Host("sweep/A.TXT").c_str());
       },
       dos::kFileNotFound},
      {"reference written in place", [&] { write_at(Host("ref/A.TXT")); },
       dos::kAccessDenied},
      {"reference deleted", [&] { unlink(Host("ref/A.TXT").c_str()); },
       dos::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    files = drives.MakeServices();
    const FileIdentity sweep = IdentityOf(kSweep);
    const FileIdentity ref = IdentityOf(kRef);
    c.change();
    EXPECT_EQ(IOErrorCodeOf([&] {
                files->EraseIfUnchanged(kSweep, sweep, kRef, ref);
              }),
              c.code);
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
    EXPECT_TRUE(files->FileExists(kSweep));
  }
}

TEST_F(FileServicesErasureTest, RefusesOneFileUnderBothPaths) {
  unlink(Host("ref/A.TXT").c_str());
  ASSERT_EQ(link(Host("sweep/A.TXT").c_str(), Host("ref/A.TXT").c_str()), 0);
  files = drives.MakeServices();
  EXPECT_EQ(IOErrorCodeOf([&] {
              files->EraseIfUnchanged(kSweep, IdentityOf(kSweep), kRef,
                                      IdentityOf(kRef));
            }),
            dos::kAccessDenied);
  EXPECT_TRUE(files->FileExists(kSweep));
}

TEST_F(FileServicesErasureTest, ReadOnlyFileIsRefused) {
  chmod(Host("sweep/A.TXT").c_str(), 0444);
  files = drives.MakeServices();
  EXPECT_EQ(IOErrorCodeOf([&] {
              files->EraseIfUnchanged(kSweep, IdentityOf(kSweep), kRef,
                                      IdentityOf(kRef));
            }),
            dos::kAccessDenied);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
}

// A forced erasure of a read-only file with a second name outside: the
// reset of its attributes (the inode's, shared by both names) must not stay
// on the name that is kept, whether the erasure succeeds or not.
class ForcedHardLinkTest : public FileServicesErasureTest {
 protected:
  void SetUp() override {
    FileServicesErasureTest::SetUp();
    ASSERT_EQ(link(Host("sweep/A.TXT").c_str(), Host("outside").c_str()), 0);
    chmod(Host("outside").c_str(), 0444);
    files = drives.MakeServices();
  }
  mode_t ModeOfOutside() {
    struct stat st {};
    lstat(Host("outside").c_str(), &st);
    return st.st_mode & 07777;
  }
  bool OutsideHasDosAttrib() {
    char value[64];
    return lgetxattr(Host("outside").c_str(), "user.DOSATTRIB", value,
                     sizeof value) >= 0;
  }
};

TEST_F(ForcedHardLinkTest, ErasedNameLeavesTheOtherAsItWas) {
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_EQ(files->SetFileAttr(kSweep, faArchive), 0);
  files->EraseIfUnchanged(kSweep, sweep, kRef, ref);
  EXPECT_FALSE(std::filesystem::exists(Host("sweep/A.TXT")));
  EXPECT_EQ(ModeOfOutside(), 0444);
  EXPECT_FALSE(OutsideHasDosAttrib());
}

TEST_F(ForcedHardLinkTest, ResetWithoutErasureIsUndone) {
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_EQ(files->SetFileAttr(kSweep, faArchive), 0);
  ASSERT_EQ(ModeOfOutside(), 0644);
  unlink(Host("ref/A.TXT").c_str());  // the erasure is refused
  EXPECT_NE(IOErrorCodeOf([&] {
              files->EraseIfUnchanged(kSweep, sweep, kRef, ref);
            }),
            0);
  EXPECT_EQ(files->RevertFileAttr(kSweep), 0);
  EXPECT_EQ(ModeOfOutside(), 0444);
  EXPECT_FALSE(OutsideHasDosAttrib());
}

// Refused after the file was moved aside (the reference changed): moving it
// back stamps its change time, which must not pass for a change by another
// program that keeps the reset.
TEST_F(ForcedHardLinkTest, ResetIsUndoneAfterARefusalThatMovedTheFileBack) {
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_EQ(files->SetFileAttr(kSweep, faArchive), 0);
  usleep(20000);  // past the clock's tick, so that the renames stamp anew
  const int fd = open(Host("ref/A.TXT").c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, "s", 1, 0), 1);  // the same byte: only stamps tell
  close(fd);
  EXPECT_EQ(IOErrorCodeOf([&] {
              files->EraseIfUnchanged(kSweep, sweep, kRef, ref);
            }),
            dos::kAccessDenied);
  EXPECT_EQ(files->RevertFileAttr(kSweep), 0);
  EXPECT_EQ(ModeOfOutside(), 0444);
  EXPECT_FALSE(OutsideHasDosAttrib());
}

TEST_F(ForcedHardLinkTest, LaterChangeIsNotUndone) {
  ASSERT_EQ(files->SetFileAttr(kSweep, faArchive), 0);
  usleep(20000);  // past the clock's tick, so that the change stamps anew
  chmod(Host("outside").c_str(), 0600);
  EXPECT_EQ(files->RevertFileAttr(kSweep), 0);
  EXPECT_EQ(ModeOfOutside(), 0600);
}

}  // namespace
}  // namespace dupereap
