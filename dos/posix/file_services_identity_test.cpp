// Same-file tests and the DOS form of host paths, the start-up directory.
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <climits>

#include "text/cp932.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::TempDrives;

TEST(FileServicesIdentityTest, SameFileByDeviceAndInode) {
  TempDrives drives;
  drives.WriteFile('c', "a.txt", "same");
  drives.WriteFile('c', "b.txt", "same");
  ASSERT_EQ(link(drives.HostPath('c', "a.txt").c_str(),
                 drives.HostPath('c', "hard.txt").c_str()),
            0);
  auto files = drives.MakeServices();
  EXPECT_TRUE(files->SameFile("c:\\a.txt", "C:\\A.TXT"));
  EXPECT_TRUE(files->SameFile("c:\\a.txt", "c:\\hard.txt"));
  EXPECT_FALSE(files->SameFile("c:\\a.txt", "c:\\b.txt"));
  EXPECT_FALSE(files->SameFile("c:\\a.txt", "c:\\none.txt"));
  EXPECT_FALSE(files->SameFile("c:\\nul", "c:\\nul"));
  std::optional<FileIdentity> id = files->Identify("c:\\a.txt");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size, 4);
  EXPECT_EQ(files->Identify("c:\\hard.txt"), id);
  EXPECT_FALSE(files->Identify("c:\\none.txt"));
}

// The open's own look answers the handle's first IdentifyOpen, so the
// comparison's identity at open costs no call of its own; once the file has
// been read, that look is no answer for "now": a write since must show.
TEST(FileServicesIdentityTest, IdentifyOpenAfterAReadLooksAfresh) {
  TempDrives drives;
  drives.WriteFile('c', "a.txt", "1234");
  auto files = drives.MakeServices();
  const std::string host = drives.HostPath('c', "a.txt");
  for (const bool read_first : {false, true}) {
    SCOPED_TRACE(read_first ? "read before the look" : "looked before a read");
    const FileHandle h = files->OpenRead("c:\\a.txt");
    const int64_t size_at_open = files->IdentifyOpen(h).size;
    if (read_first) {
      char buffer[4];
      EXPECT_EQ(files->BlockRead(h, buffer, sizeof buffer), 4u);
    }
    std::ofstream(host, std::ios::app) << "5";
    EXPECT_EQ(files->IdentifyOpen(h).size, size_at_open + 1);
    files->Close(h);
  }
  // Opened, written, read, then looked at first: the write shows.
  const FileHandle h = files->OpenRead("c:\\a.txt");
  std::ofstream(host, std::ios::app) << "6";
  char buffer[16];
  const size_t n = files->BlockRead(h, buffer, sizeof buffer);
  EXPECT_EQ(files->IdentifyOpen(h).size, static_cast<int64_t>(n));
  files->Close(h);
}

TEST(FileServicesIdentityTest, DosPathOfHostNamesAsListed) {
  TempDrives drives;
  drives.MakeFolder('c', "Work/メモ");
  drives.MakeFolder('c', "caf\xC3\xA9/x");
  drives.MakeFolder('c', "dup");
  drives.MakeFolder('c', "DUP/x");
  auto files = drives.MakeServices();
  EXPECT_EQ(files->DosPathOfHost(drives.HostPath('c', "Work/メモ")),
            "C:\\Work\\" + Sjis("メモ"));
  EXPECT_EQ(files->DosPathOfHost(drives.HostPath('c', "Work/./メモ/")),
            "C:\\Work\\" + Sjis("メモ"));
  EXPECT_EQ(files->DosPathOfHost(drives.HostPath('c')), "C:\\");
  EXPECT_EQ(files->DosPathOfHost(drives.HostPath('d')), "D:\\");
  EXPECT_FALSE(files->DosPathOfHost(drives.HostPath('c', "caf\xC3\xA9/x")));
  EXPECT_FALSE(files->DosPathOfHost(drives.HostPath('c', "DUP/x")));
  EXPECT_FALSE(files->DosPathOfHost(drives.HostPath('c', "none")));
  EXPECT_FALSE(files->DosPathOfHost(drives.HostPath('c', "Work/..")));
  EXPECT_FALSE(files->DosPathOfHost(drives.HostPath('c', "..")));
  EXPECT_FALSE(files->DosPathOfHost("relative/path"));
}

TEST(FileServicesIdentityTest, LongestDriveFolderWins) {
  TempDrives drives("c");
  drives.MakeFolder('c', "inner/x");
  DriveTable table = drives.Table();
  table['e'] = drives.HostPath('c', "inner");
  auto files = MakePosixFileServices(table);
  EXPECT_EQ(files->DosPathOfHost(drives.HostPath('c', "inner/x")), "E:\\x");
  EXPECT_EQ(files->DosPathOfHost(drives.HostPath('c', "inner")), "E:\\");
}

TEST(FileServicesIdentityTest, StartsInTheHostsCurrentDirectory) {
  TempDrives drives;
  drives.MakeFolder('c', "work/メモ");
  char saved[PATH_MAX];
  ASSERT_TRUE(getcwd(saved, sizeof saved));
  ASSERT_EQ(chdir(drives.HostPath('c', "work/メモ").c_str()), 0);
  auto inside = drives.MakeServices();
  ASSERT_EQ(chdir(drives.HostPath('d').c_str()), 0);  // not on c:
  auto elsewhere = drives.MakeServices();
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(inside->CurrentDrive(), 'c');
  EXPECT_EQ(inside->GetDir(0), "C:\\work\\" + Sjis("メモ"));
  EXPECT_EQ(elsewhere->GetDir(0), "C:\\");
  auto host_root = MakePosixFileServices(DefaultDriveTable());
  EXPECT_EQ(host_root->DosPathOfHost(drives.HostPath('c', "work")),
            host_root->DosPathOfHost(drives.HostPath('c')).value() + "\\work");
}

}  // namespace
}  // namespace dupereap
