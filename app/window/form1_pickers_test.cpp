// The folder pickers as the user meets them: the start folder, typing a
// path key by key, the error box for a drive that does not exist, and the
// path edit box left alone while it has the focus.
#include <filesystem>

#include "app/window/form1_fixture.h"
#include "text/cp932.h"

namespace dupereap::testing {
namespace {

class PickersTest : public Form1Test {
 protected:
  void SetUp() override {
    drives.MakeFolder('c', "WORK/SUB");
    drives.MakeFolder('c', "WO");
    drives.MakeFolder('d', "DATA");
  }
  // Puts the focus into `edit` as a click does, and empties it.
  void FocusAndEmpty(vcl::TEdit& edit) {
    Click(edit);
    ASSERT_TRUE(edit.Focused());
    QTest::keyClick(edit.Widget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit.Widget(), Qt::Key_Backspace);
  }
  void Type(vcl::TEdit& edit, const std::string& text) {
    QTest::keyClicks(edit.Widget(), QString::fromStdString(text));
  }
};

TEST_F(PickersTest, BothSidesStartAtTheStartFolderInLowerCase) {
  Start("c:\\WORK\\SUB");
  EXPECT_EQ(form->Edit1.Text(), "c:\\work\\sub");
  EXPECT_EQ(form->Edit2.Text(), "c:\\work\\sub");
  EXPECT_EQ(form->DirectoryListBox1.CurrentFolder(), "c:\\work\\sub");
  EXPECT_EQ(form->DirectoryListBox2.CurrentFolder(), "c:\\work\\sub");
  EXPECT_EQ(form->DriveComboBox1.Drive(), 'c');
}

struct Keystroke {
  char key;
  const char* text;         // the edit box's text after the key
  const char* list_folder;  // where the list is then
  char drive;               // what the drive box shows then
};

// Typing d:\DATA then c:\WORK key by key into Edit1; drive D's current
// directory is d:\data, so "d:" alone goes there and "d:\" to the root.
TEST_F(PickersTest, TypingAPathKeyByKeyMovesTheListAtEachNamedFolder) {
  Start("d:\\DATA");
  files->ChDir("c:\\");  // drive D keeps d:\DATA as its current directory
  Show();
  const Keystroke keys[] = {
      {'d', "d", "d:\\data", 'd'},        {':', "d:", "d:\\data", 'd'},
      {'\\', "d:\\", "d:\\", 'd'},        {'D', "d:\\D", "d:\\", 'd'},
      {'A', "d:\\DA", "d:\\", 'd'},       {'T', "d:\\DAT", "d:\\", 'd'},
      {'A', "d:\\DATA", "d:\\data", 'd'},
  };
  FocusAndEmpty(form->Edit1);
  for (const Keystroke& k : keys) {
    QTest::keyClick(form->Edit1.Widget(), k.key);
    SCOPED_TRACE(k.text);
    EXPECT_EQ(form->Edit1.Text(), k.text);
    EXPECT_EQ(form->DirectoryListBox1.CurrentFolder(), k.list_folder);
    EXPECT_EQ(form->DriveComboBox1.Drive(), k.drive);
  }
  FocusAndEmpty(form->Edit1);
  const Keystroke c_keys[] = {
      {'c', "c", "d:\\data", 'd'},        {':', "c:", "c:\\", 'c'},
      {'\\', "c:\\", "c:\\", 'c'},        {'w', "c:\\w", "c:\\", 'c'},
      {'o', "c:\\wo", "c:\\wo", 'c'},     {'r', "c:\\wor", "c:\\wo", 'c'},
      {'k', "c:\\work", "c:\\work", 'c'},
  };
  for (const Keystroke& k : c_keys) {
    QTest::keyClick(form->Edit1.Widget(), k.key);
    SCOPED_TRACE(k.text);
    EXPECT_EQ(form->Edit1.Text(), k.text);
    EXPECT_EQ(form->DirectoryListBox1.CurrentFolder(), k.list_folder);
    EXPECT_EQ(form->DriveComboBox1.Drive(), k.drive);
  }
  // The other side did not move.
  EXPECT_EQ(form->DirectoryListBox2.CurrentFolder(), "d:\\data");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PickersTest, CapitalsMoveTheListAndStayAsTypedAfterTheFocusLeaves) {
  Start("c:\\");
  Show();
  FocusAndEmpty(form->Edit2);
  Type(form->Edit2, "C:\\WORK\\SUB");
  EXPECT_EQ(form->DirectoryListBox2.CurrentFolder(), "c:\\work\\sub");
  Click(form->cbForce);  // the focus leaves the edit box
  ASSERT_FALSE(form->Edit2.Focused());
  EXPECT_EQ(form->Edit2.Text(), "C:\\WORK\\SUB");
  EXPECT_EQ(form->DirectoryListBox2.CurrentFolder(), "c:\\work\\sub");
  // The list writes into the edit box again at its next move.
  form->DirectoryListBox2.MoveTo("c:\\wo");
  EXPECT_EQ(form->Edit2.Text(), "c:\\wo");
}

TEST_F(PickersTest, RootOfAMissingDriveShowsTheErrorBoxAtEachKeystroke) {
  Start("c:\\WORK");
  Show();
  FocusAndEmpty(form->Edit1);
  Type(form->Edit1, "q:");
  EXPECT_TRUE(boxes.empty());
  Type(form->Edit1, "\\");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Sjis("無効なドライブです。"));
  EXPECT_EQ(form->Edit1.Text(), "q:\\");
  EXPECT_EQ(form->DirectoryListBox1.CurrentFolder(), "c:\\work");
  EXPECT_EQ(form->DriveComboBox1.Drive(), 'c');
  QTest::keyClick(form->Edit1.Widget(), Qt::Key_Backspace);
  Type(form->Edit1, "\\");
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(form->Edit1.Focused());  // the user goes on typing
}

// A run whose only sweep file is a duplicate: pruning removes c:\WORK\SWEEP,
// which DirectoryListBox2 shows, and moves the list to c:\work.
class PruningPickersTest : public Form1Test {
 protected:
  void SetUp() override {
    drives.WriteFile('c', "REF/A.TXT", "same bytes");
    drives.WriteFile('c', "WORK/SWEEP/A.TXT", "same bytes");
    drives.WriteFile('c', "WORK/KEEP.TXT", "other");
    Start("c:\\REF");
    Show();
    form->DirectoryListBox2.MoveTo("c:\\WORK\\SWEEP");
    form->cbRmDir.SetChecked(true);
  }
  bool SweepFolderExists() const {
    return std::filesystem::exists(drives.HostPath('c', "WORK/SWEEP"));
  }
};

TEST_F(PruningPickersTest, AfterPruningTheEditBoxShowsTheParent) {
  Click(form->Button1);
  EXPECT_FALSE(SweepFolderExists());
  EXPECT_EQ(form->DirectoryListBox2.CurrentFolder(), "c:\\work");
  EXPECT_EQ(form->Edit2.Text(), "c:\\work");
  EXPECT_EQ(form->Edit1.Text(), "c:\\ref");
  EXPECT_TRUE(boxes.empty());
}

// The user clicks into Edit2 while the run goes on: neither pruning nor the
// end-of-run refresh writes into it, also once the focus has left it.
TEST_F(PruningPickersTest, FocusedEditBoxKeepsItsTextThroughPruningAndRefresh) {
  AtYield([] { return true; }, [&] { Click(form->Edit2); });
  Click(form->Button1);
  ASSERT_TRUE(form->Edit2.Focused());
  EXPECT_FALSE(SweepFolderExists());
  EXPECT_EQ(form->DirectoryListBox2.CurrentFolder(), "c:\\work");
  EXPECT_EQ(form->Edit2.Text(), "c:\\work\\sweep");
  Click(form->cbForce);
  EXPECT_EQ(form->Edit2.Text(), "c:\\work\\sweep");
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace dupereap::testing
