// The non-visual folder list on real temporary drives.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/cp932.h"
#include "dos/dos_error.h"
#include "folders/folder_list_model.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::TempDrives;

// Runs the folder list against real temporary folders mapped as drives, so each check covers the
// model and the file services together. A test lays out folders and current directories first and
// calls MakeList after that, because the model reads its starting folder from the services when it
// is built. The handlers linked there log each event, and the tests compare those logs with
// CurrentFolder, GetDir and Entries.
class FolderListModelTest : public ::testing::Test {
 protected:
  FolderListModelTest() : files_(drives_.MakeServices()) {}

  // The handlers are linked after construction, so building the list logs nothing.
  FolderListModel& MakeList() {
    list_ = std::make_unique<FolderListModel>(*files_);
    list_->SetOnChange([this] { changes_.push_back(list_->CurrentFolder()); });
    // A move that changes the drive must run this handler before its change event, so the log may
    // hold only the changes of earlier moves here.
    list_->SetOnDriveChange([this](char d) {
      drive_changes_.push_back(d);
      EXPECT_EQ(changes_.size(), changes_at_drive_change_);
    });
    return *list_;
  }

  // Declaration order matters: the services are made from the drives, and the list keeps a
  // reference to the services, so the list must be destroyed first.
  TempDrives drives_;
  std::unique_ptr<FileServices> files_;
  std::unique_ptr<FolderListModel> list_;
  std::vector<std::string> changes_;
  std::vector<char> drive_changes_;
  // How many change events must already be logged when the drive handler runs; a test raises it
  // before a second drive change.
  size_t changes_at_drive_change_ = 0;
};

TEST_F(FolderListModelTest, StartsAtTheCurrentDirectoryInLowerCase) {
  drives_.MakeFolder('c', "Tools/Bin");
  files_->ChDir("c:\\TOOLS\\bin");
  FolderListModel& list = MakeList();
  EXPECT_EQ(list.CurrentFolder(), "c:\\tools\\bin");
  EXPECT_EQ(list.Drive(), 'c');
}

TEST_F(FolderListModelTest, MoveReadsInLowerCaseAndMakesTheFolderCurrent) {
  drives_.MakeFolder('c', "Work/Old");
  FolderListModel& list = MakeList();
  EXPECT_EQ(list.CurrentFolder(), "c:\\");
  list.MoveTo("c:\\WORK\\old\\");  // trailing backslash not kept
  EXPECT_EQ(list.CurrentFolder(), "c:\\work\\old");
  // The services keep the case the folders were made with; only the list's own copy is
  // lower-cased.
  EXPECT_EQ(files_->GetDir(0), "C:\\Work\\Old");
  EXPECT_EQ(changes_, (std::vector<std::string>{"c:\\work\\old"}));
  list.MoveTo("c:\\work\\");
  EXPECT_EQ(list.CurrentFolder(), "c:\\work");
  list.MoveTo("c:\\");
  EXPECT_EQ(list.CurrentFolder(), "c:\\");
  EXPECT_TRUE(drive_changes_.empty());
}

TEST_F(FolderListModelTest, EmptyOrSameFolderIgnoringCaseDoesNothing) {
  drives_.MakeFolder('c', "work");
  FolderListModel& list = MakeList();
  list.MoveTo("c:\\work");
  changes_.clear();
  // Moves the services away without telling the list, so a MoveTo that got past its early return
  // would show up as a changed GetDir.
  files_->ChDir("c:\\");
  for (const char* same : {"", "c:\\work", "C:\\WORK"}) {
    list.MoveTo(same);
  }
  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(files_->GetDir(0), "C:\\");  // nothing was made current
}

TEST_F(FolderListModelTest, MissingFolderRaisesAndChangesNothing) {
  drives_.MakeFolder('c', "work");
  FolderListModel& list = MakeList();
  list.MoveTo("c:\\work");
  changes_.clear();
  for (const char* missing :
       {"c:\\work\\nothing", "c:\\nothing\\deeper", "d:\\nothing", "q:\\"}) {
    SCOPED_TRACE(missing);
    // ChDir raises before the model touches its folder or runs a handler, so even the paths on
    // other drives log no drive change.
    EXPECT_THROW(list.MoveTo(missing), IOError);
    EXPECT_EQ(list.CurrentFolder(), "c:\\work");
    EXPECT_EQ(files_->GetDir(0), "C:\\work");
  }
  EXPECT_TRUE(changes_.empty());
  EXPECT_TRUE(drive_changes_.empty());
}

TEST_F(FolderListModelTest, OtherDriveShowsTheDriveBeforeTheChangeEvent) {
  drives_.MakeFolder('d', "data");
  FolderListModel& list = MakeList();
  // Leaves \data as the current directory of d: while c: is current again; the list still stands
  // at c:\.
  files_->ChDir("d:\\data");
  files_->ChDir("c:\\");
  list.MoveTo("d:");  // a bare drive: that drive's current directory
  EXPECT_EQ(list.CurrentFolder(), "d:\\data");
  EXPECT_EQ(drive_changes_, (std::vector<char>{'d'}));
  EXPECT_EQ(files_->CurrentDrive(), 'd');
  // The move to d: logged one change, so the drive event of the move back must find exactly one.
  changes_at_drive_change_ = 1;
  list.MoveTo("c:\\");
  EXPECT_EQ(list.CurrentFolder(), "c:\\");
  EXPECT_EQ(drive_changes_, (std::vector<char>{'d', 'c'}));
}

TEST_F(FolderListModelTest, DoubleByteNamesAreNeverLowerCasedIntoOthers) {
  // アルバム starts with 0x83 0x41: its second byte is an 'A'.
  drives_.MakeFolder('c', "アルバム/SUB");
  FolderListModel& list = MakeList();
  list.MoveTo(Sjis("c:\\アルバム"));
  // Lower-casing byte by byte would turn 83 41 into 83 61, which is another character and so
  // another folder.
  EXPECT_EQ(list.CurrentFolder(), Sjis("c:\\アルバム"));
  ASSERT_EQ(list.Entries().size(), 3u);
  EXPECT_EQ(list.Entries()[1].label, Sjis("アルバム"));
  EXPECT_EQ(list.Entries()[2].folder, Sjis("c:\\アルバム\\sub"));
}

TEST_F(FolderListModelTest, EntriesShowThePathDownThenVisibleSubfolders) {
  drives_.MakeFolder('c', "work/Beta");
  drives_.MakeFolder('c', "work/alpha");
  drives_.MakeFolder('c', "work/Gamma");
  drives_.MakeFolder('c', "work/HIDDEN");
  // A plain file without an extension also matches the search for *.*, so only its missing
  // directory attribute keeps it out of the list.
  drives_.WriteFile('c', "work/FILE", "x");
  ASSERT_EQ(files_->SetFileAttr("c:\\work\\HIDDEN", faDirectory | faHidden), 0);
  FolderListModel& list = MakeList();
  list.MoveTo("c:\\work");
  struct Line {
    std::string folder, label;
    int level;
    bool open;
  };
  const std::vector<Line> expected = {
      {"c:\\", "c:\\", 0, true},
      {"c:\\work", "work", 1, true},
      {"c:\\work\\alpha", "alpha", 2, false},
      {"c:\\work\\beta", "beta", 2, false},
      {"c:\\work\\gamma", "gamma", 2, false},
  };
  ASSERT_EQ(list.Entries().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list.Entries()[i].folder, expected[i].folder);
    EXPECT_EQ(list.Entries()[i].label, expected[i].label);
    EXPECT_EQ(list.Entries()[i].level, expected[i].level);
    EXPECT_EQ(list.Entries()[i].open, expected[i].open);
  }
  // The index equals the depth of the current folder: c:\work splits into two parts, which gives
  // 1, whatever subfolders follow.
  EXPECT_EQ(list.CurrentIndex(), 1);
}

TEST_F(FolderListModelTest, RefreshRereadsAndGivesWayToTheNearestAncestor) {
  drives_.MakeFolder('c', "a/b/c");
  FolderListModel& list = MakeList();
  list.MoveTo("c:\\a\\b\\c");
  // The list does not notice this and still holds c:\a\b\c, so Refresh has to start climbing from
  // its own folder.
  files_->ChDir("c:\\");
  std::filesystem::remove_all(drives_.HostPath('c', "a/b"));
  drives_.MakeFolder('c', "a/NEW");
  changes_.clear();
  // Climbs from c:\a\b\c to c:\a\b, both gone, and stops at c:\a, which it makes current.
  list.Refresh();
  EXPECT_EQ(list.CurrentFolder(), "c:\\a");
  EXPECT_EQ(changes_, (std::vector<std::string>{"c:\\a"}));
  // The root, c:\a and the new subfolder, which is searched for at this first call after the
  // refresh.
  ASSERT_EQ(list.Entries().size(), 3u);
  EXPECT_EQ(list.Entries()[2].label, "new");
  // A folder that is still there: only re-read, and the event runs.
  list.Refresh();
  EXPECT_EQ(changes_.size(), 2u);
  EXPECT_EQ(list.CurrentFolder(), "c:\\a");
}

TEST_F(FolderListModelTest, ChangeDriveGoesToThatDrivesCurrentDirectory) {
  drives_.MakeFolder('d', "x/y");
  files_->ChDir("d:\\x\\y");
  files_->ChDir("c:");
  FolderListModel& list = MakeList();
  // The letter is lower-cased before it is compared or used. ChangeDrive runs only the change
  // event, so the drive handler's count plays no part here.
  list.ChangeDrive('D');
  EXPECT_EQ(list.CurrentFolder(), "d:\\x\\y");
  EXPECT_EQ(changes_.size(), 1u);
  drives_.RemoveDrive('c');
  // The failed ChDir comes before the folder is read again, so the list stays on d: and logs no
  // second change.
  EXPECT_THROW(list.ChangeDrive('c'), IOError);
  EXPECT_EQ(list.CurrentFolder(), "d:\\x\\y");
  EXPECT_EQ(changes_.size(), 1u);
}

}  // namespace
}  // namespace dupereap
