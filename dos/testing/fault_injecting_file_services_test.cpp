/*
 * Tests the fault-injecting services over real ones working on temporary drives, so that a call
 * let through has a true effect and a failed one can be seen to have had none. Each test sets
 * faults or stops a drive, then checks the codes, the call counts and what still works.
 */
#include "dos/testing/fault_injecting_file_services.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/testing/temp_drives.h"

namespace dupereap::testing {
namespace {

class FaultInjectingFileServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives.WriteFile('c', "a.txt", "abc");
    drives.WriteFile('d', "b.txt", "b");
  }

  TempDrives drives;
  // Declaration order matters: the services are made from `drives`, and `files` refers to `*real`,
  // so each must be built after, and destroyed before, what it uses.
  std::unique_ptr<FileServices> real = drives.MakeServices();
  FaultInjectingFileServices files{*real};
};

TEST_F(FaultInjectingFileServicesTest, RaisesOrReturnsTheCodeByPath) {
  files.FailOn(FileOp::kOpenRead, "C:\\A.TXT", dos::kSharingViolation);
  files.FailOn(FileOp::kFindFirst, "c:\\*.*", 5);
  files.FailOn(FileOp::kSetFileAttr, "c:\\a.txt", 5);
  // The fault was set in upper case and the call is in lower case, so this also checks that letter
  // case is ignored.
  EXPECT_EQ(IOErrorCodeOf([&] { files.OpenRead("c:\\a.txt"); }),
            dos::kSharingViolation);
  SearchRec rec;
  EXPECT_EQ(files.FindFirst("c:\\*.*", 0, rec), -5);
  EXPECT_EQ(files.SetFileAttr("c:\\a.txt", faArchive), -5);
  // The refused open counts as a call.
  EXPECT_EQ(files.Calls(FileOp::kOpenRead, "c:\\a.txt"), 1);
  // Other paths and operations pass through.
  EXPECT_TRUE(files.FileExists("c:\\a.txt"));
  FileHandle h = files.OpenRead("d:\\b.txt");
  files.Close(h);
  files.ClearFaults();
  files.Close(files.OpenRead("c:\\a.txt"));
}

TEST_F(FaultInjectingFileServicesTest, HandleOperationsFailByTheOpenedPath) {
  files.FailOn(FileOp::kBlockRead, "c:\\a.txt", dos::kHostIoError);
  files.FailOn(FileOp::kClose, "c:\\a.txt", dos::kHostIoError);
  FileHandle h = files.OpenRead("c:\\a.txt");
  EXPECT_EQ(files.FileSize(h), 3);
  char buffer[8];
  EXPECT_EQ(IOErrorCodeOf([&] { files.BlockRead(h, buffer, sizeof buffer); }),
            dos::kHostIoError);
  EXPECT_EQ(IOErrorCodeOf([&] { files.Close(h); }), dos::kHostIoError);
  // The failed close still released the handle.
  EXPECT_EQ(IOErrorCodeOf([&] { real->Close(h); }), dos::kInvalidHandle);
}

TEST_F(FaultInjectingFileServicesTest, DriveThatStopsBeingReady) {
  // The handle and the search both start while the drive is ready, so the calls below show that
  // work under way fails as well.
  FileHandle h = files.OpenRead("d:\\b.txt");
  SearchRec rec;
  ASSERT_EQ(files.FindFirst("d:\\*.*", faAnyFile, rec), 0);
  files.SetDriveNotReady('D');
  EXPECT_EQ(files.FindNext(rec), -dos::kNotReady);
  files.FindClose(rec);
  char buffer[4];
  EXPECT_EQ(IOErrorCodeOf([&] { files.BlockRead(h, buffer, 4); }),
            dos::kNotReady);
  EXPECT_EQ(IOErrorCodeOf([&] { files.OpenRead("d:\\b.txt"); }),
            dos::kNotReady);
  EXPECT_EQ(IOErrorCodeOf([&] { files.Erase("d:\\b.txt"); }), dos::kNotReady);
  EXPECT_EQ(IOErrorCodeOf([&] { files.ChDir("d:\\"); }), dos::kNotReady);
  EXPECT_EQ(files.FindFirst("d:\\*.*", 0, rec), -dos::kNotReady);
  EXPECT_FALSE(files.FileExists("d:\\b.txt"));
  EXPECT_FALSE(files.FileExists("d:\\nul"));
  EXPECT_FALSE(files.DirectoryExists("d:\\sub"));
  EXPECT_TRUE(files.DirectoryExists("d:\\"));  // a bare drive, as ever
  EXPECT_TRUE(files.FileExists("c:\\a.txt"));
  // Stopped as 'D' and restored as 'd': both letters must mean one drive. The file is still there,
  // so the refused Erase above did not reach the disk.
  files.SetDriveNotReady('d', false);
  EXPECT_TRUE(files.FileExists("d:\\b.txt"));
  files.Close(h);
}

// The file test searches through these services, so that a fault set on
// the search shows in it; the folder and same-file tests are the inner
// services' own, which a fault set on a search does not reach.
TEST_F(FaultInjectingFileServicesTest, FileTestSearchesHereFolderTestInside) {
  drives.MakeFolder('c', "sub");
  files.FailOn(FileOp::kFindFirst, "c:\\a.txt", dos::kHostIoError);
  files.FailOn(FileOp::kFindFirst, "c:\\sub", dos::kHostIoError);
  EXPECT_FALSE(files.FileExists("c:\\a.txt"));
  // A count of 1 proves that the search went through the wrapper; the folder test below leaves its
  // count at 0.
  EXPECT_EQ(files.Calls(FileOp::kFindFirst, "c:\\a.txt"), 1);
  EXPECT_TRUE(files.DirectoryExists("c:\\sub\\"));
  EXPECT_EQ(files.Calls(FileOp::kFindFirst, "c:\\sub"), 0);
  EXPECT_TRUE(files.SameFile("c:\\a.txt", "C:\\A.TXT"));
  EXPECT_FALSE(files.SameFile("c:\\a.txt", "d:\\b.txt"));
  files.SetDriveNotReady('d');
  // Both paths are the same, so only the drive's state can make this false.
  EXPECT_FALSE(files.SameFile("d:\\b.txt", "d:\\b.txt"));
}

}  // namespace
}  // namespace dupereap::testing
