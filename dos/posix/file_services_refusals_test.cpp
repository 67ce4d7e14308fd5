// What only the POSIX layer refuses, and how: a folder holding only a link,
// the process's descriptor limit, and the DOS codes of host errors. DOS's
// own refusals are the contract's (dos/testing/file_services_contract_test).
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "text/cp932.h"
#include "dos/posix/dos_errno.h"
#include "dos/dos_error.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::IOErrorCodeOf;
using testing::TempDrives;
namespace fs = std::filesystem;

class FileServicesRefusalsTest : public ::testing::Test {
 protected:
  int RmDirCode(const std::string& p) {
    return IOErrorCodeOf([&] { files->RmDir(p); });
  }

  TempDrives drives;
  std::unique_ptr<FileServices> files = drives.MakeServices();
};

// A link is an entry, whatever DOS sees of it: the folder is not empty, and
// the link stays. The contract suite has DOS's other refusals.
TEST_F(FileServicesRefusalsTest, RmDirCountsALinkAsAnEntry) {
  drives.MakeFolder('c', "onlylink");
  EXPECT_EQ(symlink("/etc", drives.HostPath('c', "onlylink/l").c_str()), 0);
  EXPECT_EQ(RmDirCode("c:\\onlylink"), dos::kAccessDenied);
  EXPECT_TRUE(fs::is_symlink(drives.HostPath('c', "onlylink/l")));
}

TEST_F(FileServicesRefusalsTest, TooManyOpenFilesIsFour) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks need free descriptors (they probe memory
  // through a pipe), so they cannot run with none left.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  drives.WriteFile('c', "a.txt");
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  low.rlim_cur = 32;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<FileHandle> open;
  int code = 0;
  try {
    for (int i = 0; i < 64; ++i) open.push_back(files->OpenRead("c:\\a.txt"));
  } catch (const IOError& e) {
    code = e.Code();
  }
  for (FileHandle h : open) files->Close(h);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, dos::kTooManyOpenFiles);
}

TEST(DosCodeOfErrnoTest, MapsHostErrors) {
  struct Case {
    int err;
    bool names_file;
    int code;
  } cases[] = {
      {ENOENT, true, 2},
      {ENOENT, false, 3},
      {ENOTDIR, true, 3},
      {EACCES, true, 5},
      {EPERM, false, 5},
      {EMFILE, true, 4},
      {ENFILE, true, 4},
      {ENOSPC, true, 101},
      {EIO, true, dos::kHostIoError},
      {ENAMETOOLONG, true, dos::kHostNameTooLong},
      {EXDEV, true, dos::kHostOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosCodeOfErrno(c.err, c.names_file), c.code) << c.err;
  }
  for (int err : {EIO, ENAMETOOLONG, EXDEV, ENODEV}) {
    int code = DosCodeOfErrno(err, true);
    EXPECT_TRUE(code >= 150 || code == dos::kNotReady) << err;
  }
  EXPECT_EQ(IOError(DosCodeOfErrno(EIO, true)).Message(),
            Sjis("I/O エラー (150)"));
}

}  // namespace
}  // namespace dupereap
