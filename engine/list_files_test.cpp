// The inventory scan on real temporary drives.
#include "engine/list_files.h"

#include <pthread.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dos/testing/under_wine.h"
#include "engine/testing/fake_ports.h"
#include "engine/testing/sweep_harness.h"
#include "text/cp932.h"
#include "dos/dos_error.h"

namespace dupereap {
namespace {

using testing::CountingFileServices;
using testing::ScriptedYielder;
using testing::TempDrives;
using Rows = std::vector<std::pair<std::string, std::string>>;

// Stops at FileCount, so the empty last row is not among the rows compared.
Rows FileRows(const FileInventory& inv) {
  Rows rows;
  for (int64_t r = 0; r < inv.FileCount(); ++r) {
    rows.emplace_back(inv.Cell(0, r), inv.Cell(1, r));
  }
  return rows;
}

class ListFilesTest : public ::testing::Test {
 public:
  // Public because the deep tree test calls it through a ListFilesTest pointer, which protected
  // access would refuse. Repeated calls share `inventory_`, so their rows add up.
  void List(const std::string& folder, bool subfolders) {
    ListFiles(files_, yielder_, folder, inventory_, subfolders);
  }

 protected:
  ListFilesTest() : real_(drives_.MakeServices()), files_(*real_) {}

  void ExpectLastRowEmpty() const {
    const int64_t last = inventory_.RowCount() - 1;
    EXPECT_EQ(inventory_.Cell(0, last), "");
    EXPECT_EQ(inventory_.Cell(1, last), "");
  }

  TempDrives drives_;
  std::unique_ptr<FileServices> real_;
  CountingFileServices files_;
  ScriptedYielder yielder_;
  FileInventory inventory_;
};

// Entering SUB suspends the search of work until SUB and DEEP are done. SUB is reported after
// C.TXT here, so both files of work come first.
TEST_F(ListFilesTest, DepthFirstInSearchOrderWithFullPathsAndSizes) {
  drives_.WriteFile('c', "work/A.TXT", std::string(1200, 'a'));
  drives_.WriteFile('c', "work/SUB/B.TXT", "bb");
  drives_.WriteFile('c', "work/SUB/DEEP/D.TXT", "");
  drives_.WriteFile('c', "work/C.TXT", "ccc");
  List("c:\\work", true);
  EXPECT_EQ(FileRows(inventory_), (Rows{{"c:\\work\\A.TXT", "1200"},
                                        {"c:\\work\\C.TXT", "3"},
                                        {"c:\\work\\SUB\\B.TXT", "2"},
                                        {"c:\\work\\SUB\\DEEP\\D.TXT", "0"}}));
  ExpectLastRowEmpty();
  EXPECT_EQ(yielder_.Count(), 3);  // one per folder
  EXPECT_EQ(files_.Patterns().front(), "c:\\work\\*.*");
  EXPECT_EQ(files_.OpenSearches(), 0);
}

// B is met between the two files: its search is pushed, X.TXT is listed, B is popped, and FindNext
// on w then goes on to C.TXT. Listing subfolders after all files of a folder would fail here.
TEST_F(ListFilesTest, SubfolderFilesComeAtTheirFoldersPlace) {
  drives_.WriteFile('c', "w/A.TXT", "a");
  drives_.WriteFile('c', "w/B/X.TXT", "x");
  drives_.WriteFile('c', "w/C.TXT", "c");
  List("c:\\w", true);
  EXPECT_EQ(FileRows(inventory_), (Rows{{"c:\\w\\A.TXT", "1"},
                                        {"c:\\w\\B\\X.TXT", "1"},
                                        {"c:\\w\\C.TXT", "1"}}));
}

TEST_F(ListFilesTest, WithoutSubfoldersOnlyTheFolderItself) {
  drives_.WriteFile('c', "w/SUB/B.TXT", "b");
  List("c:\\w", false);
  // A folder gets no row of its own, so just the empty last row is left.
  EXPECT_EQ(inventory_.RowCount(), 1);
  EXPECT_EQ(yielder_.Count(), 1);
}

TEST_F(ListFilesTest, DriveRootGetsNoSecondSeparatorAndNoVolumeLabel) {
  drives_.WriteFile('c', "ROOT.TXT", "r");
  List("c:\\", false);
  // The root already ends in its own backslash, so Push adds none before the mask.
  EXPECT_EQ(files_.Patterns().front(), "c:\\*.*");
  EXPECT_EQ(FileRows(inventory_), (Rows{{"c:\\ROOT.TXT", "1"}}));
}

// In Shift-JIS the second byte of 表 is 0x5C, the backslash. ListFiles takes that byte for a
// separator and adds none; Push then sees that it belongs to the character and adds the one
// needed. メモ ends in another byte, gets its separator in ListFiles, and Push leaves it alone.
TEST_F(ListFilesTest, DoubleByteNamesEndingIn5CKeepOneSeparator) {
  drives_.WriteFile('c', "work/表/X.TXT", "1");
  drives_.WriteFile('c', "work/メモ/X.TXT", "2");
  List("c:\\work", true);
  EXPECT_EQ(FileRows(inventory_), (Rows{{Sjis("c:\\work\\メモ\\X.TXT"), "1"},
                                        {Sjis("c:\\work\\表\\X.TXT"), "1"}}));
  // A top folder given with the name ending in 0x5C gets its separator.
  FileInventory top;
  ListFiles(files_, yielder_, Sjis("c:\\work\\表"), top, false);
  ASSERT_EQ(top.RowCount(), 2);
  EXPECT_EQ(top.Cell(0, 0), Sjis("c:\\work\\表\\X.TXT"));
}

TEST_F(ListFilesTest, HiddenSystemAndReadOnlyEntriesAreListedAndEntered) {
  drives_.WriteFile('c', "w/H", "h");
  drives_.WriteFile('c', "w/HID/IN", "i");
  drives_.WriteFile('c', "w/R", "r");
  ASSERT_EQ(files_.SetFileAttr("c:\\w\\H", faHidden | faSysFile), 0);
  ASSERT_EQ(files_.SetFileAttr("c:\\w\\R", faReadOnly), 0);
  // The hidden folder must still be entered, so its file IN is expected below.
  ASSERT_EQ(files_.SetFileAttr("c:\\w\\HID", faDirectory | faHidden), 0);
  List("c:\\w", true);
  EXPECT_EQ(
      FileRows(inventory_),
      (Rows{{"c:\\w\\H", "1"}, {"c:\\w\\HID\\IN", "1"}, {"c:\\w\\R", "1"}}));
}

TEST_F(ListFilesTest, MissingFolderWritesNothingAndAFailedSearchEndsItsFolder) {
  drives_.WriteFile('c', "w/A", "a");
  drives_.WriteFile('c', "w/BAD/X", "x");
  drives_.WriteFile('c', "w/Z", "z");
  List("c:\\nowhere", true);
  EXPECT_EQ(inventory_.RowCount(), 1);
  // BAD is reported as a folder, but its own search fails to start. That pops BAD alone, and the
  // search of w goes on to Z.
  files_.FailOn(testing::FileOp::kFindFirst, "c:\\w\\BAD\\*.*", dos::kNotReady);
  List("c:\\w", true);
  EXPECT_EQ(FileRows(inventory_), (Rows{{"c:\\w\\A", "1"}, {"c:\\w\\Z", "1"}}));
  // FindClose is owed even for a search whose FindFirst failed, because Push sets `started` before
  // the call.
  EXPECT_EQ(files_.OpenSearches(), 0);
}

TEST_F(ListFilesTest, ScanAppendsAfterTheRowsAlreadyThere) {
  drives_.WriteFile('c', "a/F", "1");
  drives_.WriteFile('c', "b/G", "22");
  List("c:\\a", true);
  List("c:\\b", true);
  // The second scan starts in the empty last row the first one left, here row 1.
  EXPECT_EQ(FileRows(inventory_), (Rows{{"c:\\a\\F", "1"}, {"c:\\b\\G", "2"}}));
}

TEST_F(ListFilesTest, EverySearchIsReleasedWhenAnErrorLeavesTheScan) {
  drives_.WriteFile('c', "w/A/B/C/F", "f");
  // The tree has four folders, w, A, B and C, and so four yields. Push yields before it adds its
  // folder, so failure n finds n - 1 searches open, from none to three, which the destructor of
  // FolderStack must release.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    ScriptedYielder failing;
    failing.At(n, [] { throw std::runtime_error("window event failed"); });
    FileInventory inv;
    EXPECT_THROW(ListFiles(files_, failing, "c:\\w", inv, true),
                 std::runtime_error);
    EXPECT_EQ(files_.OpenSearches(), 0);
  }
}

TEST_F(ListFilesTest, DeepTreeIsListedOnASmallStack) {
  // Four hundred levels on a 64 KiB stack: a scan that called itself once per
  // level would need several times that. Under Wine every folder on a
  // path's way costs a round trip to its server at every path, so there
  // the same engine code is walked down fewer levels.
  const int kDepth = testing::UnderWine() ? 50 : 400;
  std::string relative = "d";
  for (int i = 1; i < kDepth; ++i) relative += "/d";
  drives_.WriteFile('c', relative + "/LEAF", "x");
  struct Job {
    ListFilesTest* test;
  } job{this};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The small stack is the point of the test: on a default one, a recursive scan might pass as
  // well.
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  // A thread entry must be a plain function pointer, so the lambda captures nothing and the
  // fixture travels in `job`, which stays alive until the join.
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  static_cast<Job*>(arg)->test->List("c:\\d", true);
                  return nullptr;
                },
                &job),
            0);
  // The scan fills `inventory_` and the counters on the other thread, so they may be read only
  // after this.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(inventory_.RowCount(), 2);
  // Two bytes for the drive, two for each \d and five for \LEAF: 2 + 800 + 5 = 807 at 400 levels.
  EXPECT_EQ(inventory_.Cell(0, 0).size(), 2u + 2 * kDepth + 5);  // c:\d...\LEAF
  EXPECT_EQ(yielder_.Count(), kDepth);
  EXPECT_EQ(files_.OpenSearches(), 0);
}

}  // namespace
}  // namespace dupereap
