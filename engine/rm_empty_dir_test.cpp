// Emptied-folder pruning with real folder lists on real temporary drives.
#include "engine/rm_empty_dir.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testing/sweep_harness.h"
#include "text/cp932.h"
#include "dos/dos_error.h"
#include "folders/folder_list_model.h"

namespace dupereap {
namespace {

using testing::CountingFileServices;
using testing::FileOp;
using testing::TempDrives;
using Folders = std::vector<std::string>;

// Puts both views and the pruning on one counting file service over temporary drives, so they
// share the same current directories. The order of the members matters: drives_ makes real_,
// files_ wraps real_, and the views hold on to files_, so each must be declared after what it is
// built from.
class RmEmptyDirTest : public ::testing::Test {
 protected:
  RmEmptyDirTest()
      : real_(drives_.MakeServices()),
        files_(*real_),
        view1_(files_),
        view2_(files_) {
    // The moves a test makes to set up its views are recorded too, so tests that compare the whole
    // list clear it first.
    view1_.SetOnChange([this] { moves1_.push_back(view1_.CurrentFolder()); });
    view2_.SetOnChange([this] { moves2_.push_back(view2_.CurrentFolder()); });
  }

  // How many folders the climb from `start` removed.
  int Prune(const std::string& start) {
    // RmEmptyDir only appends, so the list is emptied to let one test prune several times.
    removed_.clear();
    RmEmptyDir(files_, view1_, view2_, start, removed_);
    return static_cast<int>(removed_.size());
  }
  bool Exists(std::string_view relative) const {
    return std::filesystem::exists(drives_.HostPath('c', relative));
  }

  TempDrives drives_;
  std::unique_ptr<FileServices> real_;
  CountingFileServices files_;
  FolderListModel view1_;
  FolderListModel view2_;
  Folders moves1_, moves2_, removed_;
};

// TMP goes, then OLD, which is empty by then; work still holds KEEP.TXT, so the third pass fails
// and ends the climb.
TEST_F(RmEmptyDirTest, WorkedExampleClimbsUntilAFolderStillHoldsFiles) {
  drives_.MakeFolder('c', "ref");
  drives_.MakeFolder('c', "work/OLD/TMP");
  drives_.WriteFile('c', "work/KEEP.TXT", "k");
  view1_.MoveTo("c:\\ref");
  view2_.MoveTo("c:\\work");
  moves1_.clear();
  moves2_.clear();
  EXPECT_EQ(Prune("c:\\work\\OLD\\TMP\\"), 2);
  EXPECT_EQ(removed_, (Folders{"c:\\work\\OLD\\TMP", "c:\\work\\OLD"}));
  EXPECT_FALSE(Exists("work/OLD"));
  // View 2 showed c:\work: moved to the root and back; view 1 untouched.
  EXPECT_EQ(moves2_, (Folders{"c:\\", "c:\\work"}));
  EXPECT_EQ(view2_.CurrentFolder(), "c:\\work");
  EXPECT_TRUE(moves1_.empty());
  EXPECT_EQ(files_.GetDir(0), "C:\\work");  // moved back last
}

// The root exists but is only three characters long, which ends the climb; the other two already
// fail the check that the folder exists, so no removal is even tried on the hidden one.
TEST_F(RmEmptyDirTest, RootAndMissingOrHiddenStartsDoNothing) {
  drives_.MakeFolder('c', "HID");
  ASSERT_EQ(files_.SetFileAttr("c:\\HID", faDirectory | faHidden), 0);
  for (const char* start : {"c:\\", "c:\\NOWHERE\\", "c:\\HID\\"}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(Prune(start), 0);
    EXPECT_TRUE(removed_.empty());
    EXPECT_EQ(files_.Calls(FileOp::kRmDir, "c:\\HID"), 0);
  }
  EXPECT_TRUE(Exists("HID"));
}

// After c:\tmp the climb goes on with c:\, whose three characters stop it.
TEST_F(RmEmptyDirTest, FolderBelowTheRootStopsAtTheRoot) {
  drives_.MakeFolder('c', "tmp");
  EXPECT_EQ(Prune("c:\\tmp\\"), 1);
  EXPECT_EQ(removed_, (Folders{"c:\\tmp"}));
}

TEST_F(RmEmptyDirTest, ViewsOnTheRemovedFolderEndAtTheParent) {
  drives_.MakeFolder('c', "a/sweep");
  view1_.MoveTo("c:\\a\\sweep");
  view2_.MoveTo("c:\\a\\sweep");
  EXPECT_EQ(Prune("c:\\a\\sweep\\"), 2);
  EXPECT_EQ(removed_, (Folders{"c:\\a\\sweep", "c:\\a"}));
  // Both moved in each successful pass and never back.
  EXPECT_EQ(view1_.CurrentFolder(), "c:\\");
  EXPECT_EQ(view2_.CurrentFolder(), "c:\\");
  // The list still holds the move made in the setup, so only its last two entries are checked.
  EXPECT_EQ(moves2_.end()[-2], "c:\\a");
  EXPECT_EQ(moves2_.back(), "c:\\");
}

// The file F makes the removal fail after both views have already gone to the root.
TEST_F(RmEmptyDirTest, BothViewsMoveBackWhenTheRemovalFails) {
  drives_.WriteFile('c', "w/F", "f");
  view1_.MoveTo("c:\\w");
  view2_.MoveTo("c:\\w");
  moves1_.clear();
  moves2_.clear();
  EXPECT_EQ(Prune("c:\\w\\"), 0);
  EXPECT_EQ(moves1_, (Folders{"c:\\", "c:\\w"}));
  EXPECT_EQ(moves2_, (Folders{"c:\\", "c:\\w"}));
}

TEST_F(RmEmptyDirTest, ViewInOtherLetterCaseIsNotMoved) {
  drives_.MakeFolder('c', "work/OLD/TMP");
  drives_.WriteFile('c', "work/KEEP", "k");
  view1_.MoveTo("c:\\work\\old\\tmp");  // reads c:\work\old\tmp
  moves1_.clear();
  // The view holds TMP as the current directory of drive c:, the current
  // drive; the change to the root frees it, so the removal succeeds.
  EXPECT_EQ(Prune("c:\\work\\OLD\\TMP\\"), 2);
  EXPECT_TRUE(moves1_.empty());
  EXPECT_EQ(view1_.CurrentFolder(), "c:\\work\\old\\tmp");
}

// Each drive has its own current directory. With c: as the current drive, the change to the root
// leaves d: in BUSY, so the removal is refused.
TEST_F(RmEmptyDirTest, CurrentDirectoryOfAnotherDriveCannotBeRemoved) {
  drives_.MakeFolder('d', "BUSY");
  files_.ChDir("d:\\BUSY");
  files_.ChDir("c:\\");
  EXPECT_EQ(Prune("d:\\BUSY\\"), 0);
  EXPECT_TRUE(std::filesystem::exists(drives_.HostPath('d', "BUSY")));
}

// In code page 932 this character is 0x95 0x5C, so the start ends in two 0x5C bytes and only the
// last one, the separator, may be dropped.
TEST_F(RmEmptyDirTest, NameEndingInA5CSecondByteKeepsItsLastByte) {
  drives_.MakeFolder('c', "p/表");
  EXPECT_EQ(Prune(Sjis("c:\\p\\表\\")), 2);
  EXPECT_EQ(removed_, (Folders{Sjis("c:\\p\\表"), "c:\\p"}));
}

// The change to the root comes before the removal in the same try block, so its failure counts as
// a failed removal and RmDir is not reached.
TEST_F(RmEmptyDirTest, RefusedChangeToTheRootEndsTheClimbWithoutRemoval) {
  drives_.MakeFolder('c', "e");
  files_.FailOn(FileOp::kChDir, "\\", dos::kNotReady);
  EXPECT_EQ(Prune("c:\\e\\"), 0);
  EXPECT_EQ(files_.Calls(FileOp::kRmDir, "c:\\e"), 0);
  EXPECT_TRUE(Exists("e"));
}

}  // namespace
}  // namespace dupereap
