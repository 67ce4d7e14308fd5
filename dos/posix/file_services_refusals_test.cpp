// Erase, remove and change directory with DOS refusals, reading files, and
// the DOS codes of host errors.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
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

// Runs the file services over temporary drives and checks the DOS code that each refused call
// raises, then checks the host to see that a refused erase or removal changed nothing. The
// fixture's helpers turn a raised IOError into a number, with 0 for a call that went through, so
// refusals and successes are compared in the same way. Tests outside the fixture check the errno
// mapping on its own and paths ending in a separator. Several tests move the current directory or
// erase what they made, so the order of their calls matters.
class FileServicesRefusalsTest : public ::testing::Test {
 protected:
  int EraseCode(const std::string& p) {
    return IOErrorCodeOf([&] { files->Erase(p); });
  }
  int RmDirCode(const std::string& p) {
    return IOErrorCodeOf([&] { files->RmDir(p); });
  }
  int ChDirCode(const std::string& p) {
    return IOErrorCodeOf([&] { files->ChDir(p); });
  }
  // Closes what it opened, so a successful open leaves no handle behind. A refused open raises
  // before Close is reached, and its code is the one returned.
  int OpenCode(const std::string& p) {
    return IOErrorCodeOf([&] { files->Close(files->OpenRead(p)); });
  }

  // Must stay declared before `files`: the services are made from it, and as members are destroyed
  // in reverse order, they are gone before the drives are.
  TempDrives drives;
  std::unique_ptr<FileServices> files = drives.MakeServices();
};

TEST_F(FileServicesRefusalsTest, EraseRefusesAsDosDoes) {
  drives.WriteFile('c', "ro.txt");
  chmod(drives.HostPath('c', "ro.txt").c_str(), 0444);
  drives.MakeFolder('c', "dir");
  drives.WriteFile('c', "ok.txt");
  // Tests may run as the superuser, whom the system lets unlink anything:
  // the read-only refusal is the services' own.
  EXPECT_EQ(EraseCode("c:\\ro.txt"), dos::kAccessDenied);
  EXPECT_TRUE(fs::exists(drives.HostPath('c', "ro.txt")));
  EXPECT_EQ(EraseCode("c:\\dir"), dos::kAccessDenied);
  EXPECT_TRUE(fs::exists(drives.HostPath('c', "dir")));
  // A missing last name gives kFileNotFound, while a missing folder on the way to it, as in the
  // next check, gives kPathNotFound.
  EXPECT_EQ(EraseCode("c:\\none.txt"), dos::kFileNotFound);
  EXPECT_EQ(EraseCode("c:\\none\\a.txt"), dos::kPathNotFound);
  EXPECT_EQ(EraseCode("c:\\"), dos::kAccessDenied);
  EXPECT_EQ(EraseCode("q:\\ok.txt"), dos::kInvalidDrive);
  EXPECT_EQ(EraseCode("c:\\ok.txt"), 0);
  EXPECT_FALSE(fs::exists(drives.HostPath('c', "ok.txt")));
  // The same path again: the erased name must no longer be found, even if the services had looked
  // at the folder before the erasure.
  EXPECT_EQ(EraseCode("c:\\ok.txt"), dos::kFileNotFound);
}

TEST_F(FileServicesRefusalsTest, RmDirRefusesAsDosDoes) {
  drives.WriteFile('c', "full/a.txt");
  drives.MakeFolder('c', "cur");
  drives.MakeFolder('d', "other");
  drives.MakeFolder('c', "empty");
  drives.WriteFile('c', "file.txt");
  drives.MakeFolder('c', "onlylink");
  // The DOS view leaves links out, so this folder looks empty in a search. RmDir must still refuse
  // it, and the link must survive.
  EXPECT_EQ(symlink("/etc", drives.HostPath('c', "onlylink/l").c_str()), 0);
  files->ChDir("d:\\other");  // current dir of d:, and d: current
  files->ChDir("c:\\cur");    // current dir of c:, c: current
  EXPECT_EQ(RmDirCode("c:\\full"), dos::kAccessDenied);
  EXPECT_EQ(RmDirCode("c:\\onlylink"), dos::kAccessDenied);  // not empty
  EXPECT_EQ(RmDirCode("c:\\cur"), dos::kCurrentDirectory);
  EXPECT_EQ(RmDirCode("d:\\other"), dos::kCurrentDirectory);  // other drive
  EXPECT_EQ(RmDirCode("c:\\none"), dos::kPathNotFound);
  EXPECT_EQ(RmDirCode("c:\\file.txt"), dos::kPathNotFound);
  EXPECT_EQ(RmDirCode("c:\\"), dos::kAccessDenied);
  EXPECT_TRUE(fs::exists(drives.HostPath('d', "other")));
  EXPECT_TRUE(fs::exists(drives.HostPath('c', "onlylink/l")));
  // The trailing backslash is accepted because a folder is meant.
  EXPECT_EQ(RmDirCode("c:\\empty\\"), 0);
  EXPECT_FALSE(fs::exists(drives.HostPath('c', "empty")));
  // Moves c: back to its root. Without this, the next removal would be refused with
  // kCurrentDirectory, as it was above; it also finds `cur` under another case.
  files->ChDir("\\");
  EXPECT_EQ(RmDirCode("c:\\CUR"), 0);
}

// Each drive remembers its own directory while another is current. GetDir takes 0 for the current
// drive or a letter in either case, and answers with a capital letter.
TEST_F(FileServicesRefusalsTest, ChDirKeepsOneDirectoryPerDrive) {
  drives.MakeFolder('c', "work/old");
  drives.MakeFolder('d', "data");
  drives.WriteFile('c', "file.txt");
  EXPECT_EQ(files->CurrentDrive(), 'c');
  EXPECT_EQ(files->GetDir(0), "C:\\");
  files->ChDir("c:\\work\\old\\");
  files->ChDir("d:\\data");
  EXPECT_EQ(files->CurrentDrive(), 'd');
  EXPECT_EQ(files->GetDir('c'), "C:\\work\\old");
  EXPECT_EQ(files->GetDir('D'), "D:\\data");
  files->ChDir("c:");  // only the drive
  EXPECT_EQ(files->CurrentDrive(), 'c');
  EXPECT_EQ(files->GetDir(0), "C:\\work\\old");
  // Resolved against c:'s remembered directory: C:\work\old becomes C:\work.
  files->ChDir("..");
  EXPECT_EQ(files->GetDir(0), "C:\\work");
  // Resolved against d:'s own directory, not the current drive's: D:\data becomes D:\, and C:\work
  // stays as it was.
  files->ChDir("d:..");  // a drive letter makes that drive current too
  EXPECT_EQ(files->CurrentDrive(), 'd');
  EXPECT_EQ(files->GetDir('d'), "D:\\");
  EXPECT_EQ(files->GetDir('c'), "C:\\work");
  files->ChDir("C:");
  files->ChDir("\\");
  EXPECT_EQ(files->GetDir(0), "C:\\");
  EXPECT_EQ(ChDirCode("c:\\none"), dos::kPathNotFound);
  EXPECT_EQ(ChDirCode("c:\\file.txt"), dos::kPathNotFound);
  EXPECT_EQ(ChDirCode("q:\\"), dos::kInvalidDrive);
  EXPECT_EQ(ChDirCode(""), dos::kPathNotFound);
  EXPECT_EQ(IOErrorCodeOf([&] { files->GetDir('q'); }), dos::kInvalidDrive);
  // From here d: is still in the drive table but cannot be reached, which gives kNotReady. The
  // letter q: is not in the table at all, which gives kInvalidDrive.
  drives.RemoveDrive('d');
  EXPECT_EQ(ChDirCode("d:"), dos::kNotReady);
  EXPECT_EQ(ChDirCode("d:\\"), dos::kNotReady);
  // A failed ChDir to d: must not make d: the current drive.
  EXPECT_EQ(files->CurrentDrive(), 'c');
  EXPECT_EQ(files->Drives(), (std::vector<char>{'c', 'd'}));
}

TEST_F(FileServicesRefusalsTest, ReadsWholeAndShortBlocks) {
  // Larger than one 32768-byte block and not a multiple of it: the first read fills the buffer,
  // the second returns the remaining 7232 bytes, and the third returns 0 without raising an error.
  drives.WriteFile('c', "a.bin", std::string(40000, 'x'));
  FileHandle h = files->OpenRead("c:\\a.bin");
  EXPECT_EQ(files->FileSize(h), 40000);
  std::vector<char> buffer(32768);
  EXPECT_FALSE(files->Eof(h));
  EXPECT_EQ(files->BlockRead(h, buffer.data(), buffer.size()), 32768u);
  EXPECT_FALSE(files->Eof(h));
  EXPECT_EQ(files->BlockRead(h, buffer.data(), buffer.size()), 40000u - 32768u);
  EXPECT_TRUE(files->Eof(h));
  EXPECT_EQ(files->BlockRead(h, buffer.data(), buffer.size()), 0u);
  files->Close(h);
  // The handle is no longer valid once closed, so a second Close is refused just like a number
  // that was never handed out.
  EXPECT_EQ(IOErrorCodeOf([&] { files->Close(h); }), dos::kInvalidHandle);
  EXPECT_EQ(IOErrorCodeOf([&] { files->FileSize(12345); }),
            dos::kInvalidHandle);

  drives.WriteFile('c', "empty");
  h = files->OpenRead("c:\\empty");
  // True before any read, as there is nothing to read.
  EXPECT_TRUE(files->Eof(h));
  files->Close(h);
}

TEST_F(FileServicesRefusalsTest, SizesAreSixtyFourBit) {
  std::string host = drives.WriteFile('c', "big.bin");
  // 4294967301 bytes. Cut to 32 bits this would be 5, so a narrowed size cannot pass. The int64_t
  // operand matters: shifting a plain int 4 by 30 would overflow.
  const int64_t size = (int64_t{4} << 30) + 5;  // sparse: no disk used
  ASSERT_EQ(truncate(host.c_str(), size), 0);
  FileHandle h = files->OpenRead("c:\\big.bin");
  EXPECT_EQ(files->FileSize(h), size);
  files->Close(h);
  // The size in a search record is checked separately from the one an open handle gives. Attribute
  // 0 asks for ordinary files, of which big.bin is the only one here.
  SearchRec rec;
  ASSERT_EQ(files->FindFirst("c:\\*.*", 0, rec), 0);
  EXPECT_EQ(rec.size, size);
  files->FindClose(rec);
}

TEST_F(FileServicesRefusalsTest, OpenRefusals) {
  drives.MakeFolder('c', "dir");
  EXPECT_EQ(OpenCode("c:\\none.txt"), dos::kFileNotFound);
  EXPECT_EQ(OpenCode("c:\\none\\a.txt"), dos::kPathNotFound);
  EXPECT_EQ(OpenCode("c:\\dir"), dos::kAccessDenied);
  EXPECT_EQ(OpenCode("q:\\a.txt"), dos::kInvalidDrive);
  drives.RemoveDrive('d');
  EXPECT_EQ(OpenCode("d:\\a.txt"), dos::kNotReady);
}

TEST_F(FileServicesRefusalsTest, TooManyOpenFilesIsFour) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks need free descriptors (they probe memory
  // through a pipe), so they cannot run with none left.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  // Written before the limit drops, so that making the file does not depend on the descriptors
  // left.
  drives.WriteFile('c', "a.txt");
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  // Lowers the soft limit alone. The hard limit stays, so the saved value can be put back without
  // privileges. The 64 opens below are meant to run past these 32.
  low.rlim_cur = 32;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<FileHandle> open;
  int code = 0;
  try {
    for (int i = 0; i < 64; ++i) open.push_back(files->OpenRead("c:\\a.txt"));
  } catch (const IOError& e) {
    code = e.Code();
  }
  // The handles are closed and the limit restored before the result is checked, so later tests in
  // this process have descriptors again.
  for (FileHandle h : open) files->Close(h);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, dos::kTooManyOpenFiles);
}

TEST(DosCodeOfErrnoTest, MapsHostErrors) {
  // `names_file` says whether the path that failed was meant as a file. It decides ENOENT: 2 for a
  // file, 3 for a folder. ENOTDIR gives 3 even for a file, since it is a part of the path before
  // the last name that is no folder.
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
  // Host errors with no close DOS counterpart must stay out of the range of ordinary DOS codes:
  // 150 or above, or kNotReady.
  for (int err : {EIO, ENAMETOOLONG, EXDEV, ENODEV}) {
    int code = DosCodeOfErrno(err, true);
    EXPECT_TRUE(code >= 150 || code == dos::kNotReady) << err;
  }
  // The message is compared in CP932 bytes, hence the Sjis conversion, and carries the code in
  // brackets.
  EXPECT_EQ(IOError(DosCodeOfErrno(EIO, true)).Message(),
            Sjis("I/O エラー (150)"));
}

}  // namespace
}  // namespace dupereap

namespace dupereap {
namespace {

// A separator of its own at the end names a folder: where a file is meant
// DOS refuses the path with 3 (path not found) and reaches nothing; where a
// folder is meant the separator is taken.
TEST(TrailingSeparatorTest, OnlyFolderOperationsTakeIt) {
  testing::TempDrives drives;
  drives.WriteFile('c', "f", "x");
  drives.MakeFolder('c', "d");
  std::unique_ptr<FileServices> files = drives.MakeServices();
  struct Case {
    const char* operation;
    // Called in the loop below, not when the table is built, so the cases run in table order on
    // the same drives.
    std::function<int()> result;
    // A raised DOS code or 0 for operations that throw, a negated code for SetFileAttr, which
    // returns its error, and 1 or 0 for yes-or-no answers.
    int expected;
  };
  // The order matters: the refused Erase must leave `f` for the later cases without a separator,
  // and "ChDir back" must leave `d` before RmDir, which refuses a current directory.
  const Case cases[] = {
      {"OpenRead",
       [&] {
         return IOErrorCodeOf(
             [&] { files->Close(files->OpenRead("c:\\f\\")); });
       },
       dos::kPathNotFound},
      {"Erase", [&] { return IOErrorCodeOf([&] { files->Erase("c:\\f\\"); }); },
       dos::kPathNotFound},
      {"SetFileAttr", [&] { return files->SetFileAttr("c:\\f\\", faArchive); },
       -dos::kPathNotFound},
      {"Identify", [&] { return files->Identify("c:\\f\\") ? 1 : 0; }, 0},
      {"FileExists", [&] { return files->FileExists("c:\\f\\") ? 1 : 0; }, 0},
      {"OpenRead without",
       [&] {
         return IOErrorCodeOf([&] { files->Close(files->OpenRead("c:\\f")); });
       },
       0},
      {"Identify without", [&] { return files->Identify("c:\\f") ? 1 : 0; }, 1},
      {"DirectoryExists",
       [&] { return files->DirectoryExists("c:\\d\\") ? 1 : 0; }, 1},
      {"ChDir", [&] { return IOErrorCodeOf([&] { files->ChDir("c:\\d\\"); }); },
       0},
      {"ChDir back",
       [&] { return IOErrorCodeOf([&] { files->ChDir("c:\\"); }); }, 0},
      {"RmDir", [&] { return IOErrorCodeOf([&] { files->RmDir("c:\\d\\"); }); },
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result(), c.expected) << c.operation;
  }
  // The refused Erase left the file in place, while the accepted RmDir really removed the folder
  // from the host.
  EXPECT_TRUE(std::filesystem::exists(drives.HostPath('c', "f")));
  EXPECT_FALSE(std::filesystem::exists(drives.HostPath('c', "d")));
}

}  // namespace
}  // namespace dupereap
