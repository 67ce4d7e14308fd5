// A forced attribute reset before an erasure changes nothing outside the
// erased name: the mode and user.DOSATTRIB of the file's second name, as
// only the POSIX layer keeps them. The erasure's own rules (the file
// compared, unchanged; never the file it matched) are the contract's
// (dos/testing/file_services_contract_test.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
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

// A forced erasure of a read-only file with a second name outside: the
// reset of its attributes (the inode's, shared by both names) must not stay
// on the name that is kept, whether the erasure succeeds or not.
class ForcedHardLinkTest : public testing::ErasureFixture {
 protected:
  void SetUp() override {
    ErasureFixture::SetUp();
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
