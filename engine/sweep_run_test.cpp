// The sweep run against fake window ports on real temporary drives.
#include "engine/sweep_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/preview_file_services.h"
#include "dos/testing/under_wine.h"
#include "engine/run_messages.h"
#include "engine/testing/recording_events.h"
#include "engine/testing/sweep_harness.h"
#include "text/cp932.h"

namespace dupereap {
namespace {

using testing::FileOp;
using testing::RecordingEvents;
using testing::RunEvent;
using testing::SweepHarness;
using Lines = std::vector<std::string>;

const std::string kStart = "処理を開始します";
const std::string kRefScan = "比較元ファイル検索中";
const std::string kSweepScan = "削除対象ファイル検索中";
const std::string kEnd = "終了しました";
const std::string kStop = "処理を中止します";

std::string RefCount(int n) {
  return "比較元" + std::to_string(n) + "件検索しました";
}
std::string SweepCount(int n) {
  return "削除対象" + std::to_string(n) + "件検索しました";
}
std::string Same(const std::string& ref, const std::string& sweep) {
  return ref + "と" + sweep + "は同じファイルです";
}
std::string Erased(const std::string& path) { return path + "を削除しました"; }
std::string NotErased(const std::string& path) {
  return path + "を削除できませんでした";
}
std::string AttrError(const std::string& path) {
  return path + "のファイル属性指定でエラーが発生しました";
}

// The log of a run from lines 1 to 5.
Lines Opening(int ref_files, int sweep_files) {
  return {kStart, kRefScan, RefCount(ref_files), kSweepScan,
          SweepCount(sweep_files)};
}
Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Mode 0444, as another program makes a file read-only.
void MakeReadOnly(const std::string& host_path) {
  namespace fs = std::filesystem;
  fs::permissions(testing::FsPath(host_path),
                  fs::perms::owner_read | fs::perms::group_read |
                      fs::perms::others_read,
                  fs::perm_options::replace);
}

void ExpectIdle(const SweepHarness& h) {
  EXPECT_EQ(h.button.Caption(), StartCaption());
  EXPECT_EQ(h.button.Handler(), ClickHandler::kStart);
  EXPECT_FALSE(h.run.InProgress());
}

TEST(SweepRunTest, WorkedExampleOnOneFolderKeepsTheLastOfEachGroup) {
  SweepHarness h;
  h.drives.WriteFile('c', "data/P", "same size A");
  h.drives.WriteFile('c', "data/Q", "same size B");
  h.drives.WriteFile('c', "data/R", "same size A");
  h.ShowFolders("c:\\data", "c:\\data");
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines(),
            Join(Opening(3, 3), {Same("c:\\data\\R", "c:\\data\\P"),
                                 Erased("c:\\data\\P"), kEnd}));
  EXPECT_FALSE(h.HostExists('c', "data/P"));
  EXPECT_TRUE(h.HostExists('c', "data/Q"));
  EXPECT_TRUE(h.HostExists('c', "data/R"));
  EXPECT_EQ(h.reference.Cell(1, 0), "-1");  // P's mark of use
  EXPECT_EQ(h.reference.Cell(1, 1), "11");
  ExpectIdle(h);
  EXPECT_EQ(h.gauge.MaxValue(), 3);
  EXPECT_EQ(h.gauge.Progress(), 3);
  EXPECT_EQ(h.gauge.ProgressHistory(), (std::vector<int64_t>{1, 2, 3}));
  // One yield per folder scanned, one per candidate row of the same size
  // (P: P Q R; Q: Q R; R: Q R), one per block compared (P-Q, P-R, Q-R, R-Q).
  EXPECT_EQ(h.yielder.Count(), 2 + 7 + 4);
}

TEST(SweepRunTest, EmptyFoldersGiveZeroCounts) {
  struct Case {
    const char* name;
    bool files_in_reference;
    bool files_in_sweep;
  };
  for (Case c : {Case{"empty sweep", true, false},
                 Case{"empty reference", false, true}}) {
    SCOPED_TRACE(c.name);
    SweepHarness h;
    h.drives.MakeFolder('c', "ref");
    h.drives.MakeFolder('c', "sweep");
    if (c.files_in_reference) h.drives.WriteFile('c', "ref/A", "x");
    if (c.files_in_sweep) h.drives.WriteFile('c', "sweep/A", "x");
    h.ShowFolders("c:\\ref", "c:\\sweep");
    h.button.Click();
    EXPECT_EQ(h.Utf8Lines(),
              Join(Opening(c.files_in_reference, c.files_in_sweep), {kEnd}));
    EXPECT_EQ(h.gauge.MaxValue(), c.files_in_sweep ? 1 : 0);
    EXPECT_EQ(h.gauge.Progress(), c.files_in_sweep ? 1 : 0);
    EXPECT_TRUE(h.HostExists('c', c.files_in_sweep ? "sweep/A" : "ref/A"));
    ExpectIdle(h);
  }
}

TEST(SweepRunTest, NothingOfAnEarlierRunTakesPart) {
  SweepHarness h;
  for (int i = 0; i < 5; ++i) {
    h.drives.WriteFile('c', "big/F" + std::to_string(i),
                       "big" + std::to_string(i));
  }
  h.drives.WriteFile('c', "small/S", "other");
  h.drives.WriteFile('c', "sweep/X", "big3");  // identical to big\F3 only
  h.ShowFolders("c:\\big", "c:\\small");
  h.button.Click();
  h.ShowFolders("c:\\small", "c:\\sweep");
  h.button.Click();
  EXPECT_TRUE(h.HostExists('c', "sweep/X"));
  EXPECT_EQ(h.reference.RowCount(), 2);
  EXPECT_EQ(h.reference.Cell(0, 1), "");
  EXPECT_EQ(h.reference.Cell(1, 1), "");
  EXPECT_EQ(h.reference.FindFirst(0, "c:\\big\\F3"), -1);
}

TEST(SweepRunTest, SweepFolderInsideReferenceNeverMeetsItselfAndMarksErased) {
  SweepHarness h;
  // c:\ref\SUB is the sweep folder and is listed on the reference side too,
  // with the view's lower case "sub" against the listed "SUB".
  h.drives.WriteFile('c', "ref/A", "twin");
  h.drives.WriteFile('c', "ref/SUB/B", "twin");
  h.drives.WriteFile('c', "ref/SUB/C", "twin");
  h.ShowFolders("c:\\ref", "c:\\ref\\sub");
  h.button.Click();
  // B goes against A; C then meets A (B's row is marked and never tried).
  EXPECT_EQ(h.Utf8Lines(),
            Join(Opening(3, 2), {Same("c:\\ref\\A", "c:\\ref\\sub\\B"),
                                 Erased("c:\\ref\\sub\\B"),
                                 Same("c:\\ref\\A", "c:\\ref\\sub\\C"),
                                 Erased("c:\\ref\\sub\\C"), kEnd}));
  EXPECT_TRUE(h.HostExists('c', "ref/A"));
  EXPECT_EQ(h.reference.Cell(1, 1), "-1");
  EXPECT_EQ(h.reference.Cell(1, 2), "-1");
}

TEST(SweepRunTest, UndeletableDuplicateIsTriedAgainstEveryIdenticalReference) {
  SweepHarness h;
  for (const char* name : {"ref/R1", "ref/R2", "ref/R3"}) {
    h.drives.WriteFile('c', name, "same");
  }
  const std::string dup = h.drives.WriteFile('c', "sweep/D", "same");
  MakeReadOnly(dup);  // refused without the force option
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  Lines expected = Opening(3, 1);
  for (const char* ref : {"c:\\ref\\R1", "c:\\ref\\R2", "c:\\ref\\R3"}) {
    expected.push_back(Same(ref, "c:\\sweep\\D"));
    expected.push_back(NotErased("c:\\sweep\\D"));
  }
  expected.push_back(kEnd);
  EXPECT_EQ(h.Utf8Lines(), expected);
  EXPECT_TRUE(h.HostExists('c', "sweep/D"));
}

TEST(SweepRunTest, ForceResetsHiddenAndReadOnlyDuplicatesBeforeTheErase) {
  struct Case {
    const char* name;
    int attr;
    bool force;
    bool erased;
    int erase_attempts;
  };
  const Case cases[] = {
      {"hidden, forced", faHidden | faArchive, true, true, 1},
      {"hidden, not forced", faHidden | faArchive, false, false, 0},
      {"system, forced", faSysFile, true, true, 1},
      {"read-only, forced", faReadOnly, true, true, 1},
      {"read-only, not forced", faReadOnly, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepHarness h;
    h.drives.WriteFile('c', "ref/A", "same");
    h.drives.WriteFile('c', "sweep/A", "same");
    ASSERT_EQ(h.files.SetFileAttr("c:\\sweep\\A", c.attr), 0);
    h.options.Set(RunOption::kForce, c.force);
    h.ShowFolders("c:\\ref", "c:\\sweep");
    h.button.Click();
    EXPECT_EQ(h.HostExists('c', "sweep/A"), !c.erased);
    EXPECT_EQ(h.files.Calls(FileOp::kErase, "c:\\sweep\\A"), c.erase_attempts);
    const std::string outcome =
        c.erased ? Erased("c:\\sweep\\A") : NotErased("c:\\sweep\\A");
    EXPECT_EQ(h.Utf8Lines(),
              Join(Opening(1, 1),
                   {Same("c:\\ref\\A", "c:\\sweep\\A"), outcome, kEnd}));
  }
}

TEST(SweepRunTest, ForcedDuplicateWhoseEraseFailsGetsItsAttributesBack) {
  SweepHarness h;
  h.drives.WriteFile('c', "ref/A", "same");
  h.drives.WriteFile('c', "sweep/A", "same");
  ASSERT_EQ(h.files.SetFileAttr("c:\\sweep\\A", faReadOnly | faHidden), 0);
  h.files.FailOn(FileOp::kErase, "c:\\sweep\\A", dos::kSharingViolation);
  h.options.Set(RunOption::kForce, true);
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines(),
            Join(Opening(1, 1), {Same("c:\\ref\\A", "c:\\sweep\\A"),
                                 NotErased("c:\\sweep\\A"), kEnd}));
  SearchRec rec;
  ASSERT_EQ(h.files.FindFirst("c:\\sweep\\A", faAnyFile, rec), 0);
  EXPECT_EQ(testing::AsSet(rec.attr), testing::AsSet(faReadOnly | faHidden));
  h.files.FindClose(rec);
}

TEST(SweepRunTest, RefusedAttributeResetIsLoggedAndTheEraseStillTried) {
  SweepHarness h;
  h.drives.WriteFile('c', "ref/A", "same");
  h.drives.WriteFile('c', "sweep/A", "same");
  h.files.FailOn(FileOp::kSetFileAttr, "c:\\sweep\\A", dos::kAccessDenied);
  h.options.Set(RunOption::kForce, true);
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines(),
            Join(Opening(1, 1),
                 {Same("c:\\ref\\A", "c:\\sweep\\A"), AttrError("c:\\sweep\\A"),
                  Erased("c:\\sweep\\A"), kEnd}));
  EXPECT_FALSE(h.HostExists('c', "sweep/A"));
}

TEST(SweepRunTest, ForceAndPruningAreReadAtEachDuplicate) {
  SweepHarness h;
  h.drives.WriteFile('c', "ref/A", "1");
  h.drives.WriteFile('c', "ref/B", "22");
  h.drives.WriteFile('c', "sweep/A", "1");
  h.drives.WriteFile('c', "sweep/B", "22");
  h.ShowFolders("c:\\ref", "c:\\sweep");
  // Checked in the middle of the run: yield 3 is A's one candidate.
  h.yielder.At(3, [&] { h.options.Set(RunOption::kRemoveEmptyFolders, true); });
  h.button.Click();
  EXPECT_EQ(h.options.Reads(RunOption::kReferenceSubfolders), 1);
  EXPECT_EQ(h.options.Reads(RunOption::kSweepSubfolders), 1);
  EXPECT_EQ(h.options.Reads(RunOption::kForce), 2);
  EXPECT_EQ(h.options.Reads(RunOption::kRemoveEmptyFolders), 2);
  // The sweep folder, empty after B, is removed; the view moves to c:\ .
  EXPECT_FALSE(h.HostExists('c', "sweep"));
  EXPECT_EQ(h.view2.CurrentFolder(), "c:\\");
  EXPECT_EQ(h.Utf8Lines().end()[-2], Erased("c:\\sweep"));
}

TEST(SweepRunTest, SubfolderOptionsDecideWhatIsListed) {
  SweepHarness h;
  h.drives.WriteFile('c', "ref/A", "a");
  h.drives.WriteFile('c', "ref/SUB/B", "b");
  h.drives.WriteFile('c', "sweep/A", "a");
  h.drives.WriteFile('c', "sweep/SUB/B", "b");
  h.options.Set(RunOption::kReferenceSubfolders, false);
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines()[2], RefCount(1));
  EXPECT_EQ(h.Utf8Lines()[4], SweepCount(2));
  EXPECT_TRUE(h.HostExists('c', "sweep/SUB/B"));
  EXPECT_FALSE(h.HostExists('c', "sweep/A"));
}

// Two drives on one host folder: every file is met under two paths that are
// one file. Erasing "against itself" would lose every file.
TEST(SweepRunTest, SameHostFileUnderTwoPathsIsSkippedLikeTheSamePath) {
  SweepHarness h("cd", [](DriveTable t) {
    t['d'] = t['c'];
    return t;
  });
  h.drives.WriteFile('c', "data/A", "alone");
  h.drives.WriteFile('c', "data/B", "twin");
  h.drives.WriteFile('c', "data/C", "twin");
  h.ShowFolders("c:\\data", "d:\\data");
  // A and B (as d:) each meet themselves as c: and are skipped; B then meets
  // C: identical, so d:\data\B goes. The mark of use is found by path, and
  // c:\data\B is another path: C (as d:) meets it and finds it gone, which
  // breaks the run off. No file lost its last copy.
  try {
    h.button.Click();
    ADD_FAILURE() << "the run was expected to break off";
  } catch (const IOError& e) {
    EXPECT_EQ(e.Code(), dos::kFileNotFound);
  }
  EXPECT_EQ(h.Utf8Lines(),
            Join(Opening(3, 3),
                 {Same("c:\\data\\C", "d:\\data\\B"), Erased("d:\\data\\B")}));
  EXPECT_TRUE(h.HostExists('c', "data/A"));
  EXPECT_TRUE(h.HostExists('c', "data/C"));
}

TEST(SweepRunTest, HardLinkOfTheReferenceFileIsNotErased) {
  SweepHarness h;
  const std::string ref = h.drives.WriteFile('c', "ref/A", "only copy");
  h.drives.MakeFolder('c', "sweep");
  std::filesystem::create_hard_link(testing::FsPath(ref),
                                    h.drives.FsPath('c', "sweep/A"));
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines(), Join(Opening(1, 1), {kEnd}));
  EXPECT_TRUE(h.HostExists('c', "sweep/A"));
  EXPECT_EQ(h.files.Calls(FileOp::kOpenRead, "c:\\ref\\A"), 0);
}

// The totals count what the log tells, each run from zero: the bytes by the
// listed sizes, every refused erasure (one file against two identical
// references is two), every folder the pruning removed.
TEST(SweepRunTest, TotalsCountWhatTheRunDidAndStartAtZeroEachRun) {
  SweepHarness h;
  h.drives.WriteFile('c', "ref/A", "12345");
  h.drives.WriteFile('c', "ref/B", "1234567");
  h.drives.WriteFile('c', "ref/R1", "read only");
  h.drives.WriteFile('c', "ref/R2", "read only");
  h.drives.WriteFile('c', "sweep/A", "12345");
  h.drives.WriteFile('c', "sweep/SUB/DEEP/B", "1234567");
  const std::string read_only = h.drives.WriteFile('c', "sweep/R", "read only");
  MakeReadOnly(read_only);
  h.options.Set(RunOption::kRemoveEmptyFolders, true);
  h.ShowFolders("c:\\ref", "c:\\sweep");
  struct Expected {
    int64_t erased, bytes_freed, erase_failures, folders_removed;
  };
  // The second run finds only the read-only file, refused again.
  for (const Expected& e : {Expected{2, 12, 2, 2}, Expected{0, 0, 2, 0}}) {
    const size_t earlier_lines = h.log.Lines().size();
    h.button.Click();
    const RunTotals& t = h.run.Totals();
    EXPECT_TRUE(t.scans_done);
    EXPECT_EQ(t.erased, e.erased);
    EXPECT_EQ(t.bytes_freed, e.bytes_freed);
    EXPECT_EQ(t.erase_failures, e.erase_failures);
    EXPECT_EQ(t.folders_removed, e.folders_removed);
    const Lines lines = h.Utf8Lines();
    EXPECT_EQ(std::count(lines.begin() + earlier_lines, lines.end(),
                         NotErased("c:\\sweep\\R")),
              e.erase_failures);
  }
  EXPECT_FALSE(h.HostExists('c', "sweep/SUB"));
  EXPECT_TRUE(h.HostExists('c', "sweep/R"));
}

TEST(SweepRunTest, BrokenOffRunKeepsItsTotalsAndTellsWhetherItsScansRan) {
  enum class BreakOff { kAtTheFirstLine, kAtTheSecondOpen, kAtAViewsMove };
  struct Case {
    const char* name;
    BreakOff how;
    bool scans_done;
    int64_t erased;
    int64_t folders_removed;
  };
  const Case cases[] = {
      {"the log refuses its first line", BreakOff::kAtTheFirstLine, false, 0,
       0},
      {"a file cannot be opened after one erasure", BreakOff::kAtTheSecondOpen,
       true, 1, 0},
      // The erasure empties SUB, then the sweep folder, which its view must
      // leave before it goes: that move fails, with SUB already removed.
      {"a view cannot move after a folder went", BreakOff::kAtAViewsMove, true,
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepHarness h;
    h.drives.WriteFile('c', "ref/A", "first");
    h.drives.WriteFile('c', "ref/Z", "second");
    h.drives.WriteFile('c', "sweep/SUB/A", "first");
    h.drives.WriteFile('c', "sweep/Z", "second");
    h.ShowFolders("c:\\ref", "c:\\sweep");
    switch (c.how) {
      case BreakOff::kAtTheFirstLine:
        h.log.SetCapacity(0);
        break;
      case BreakOff::kAtTheSecondOpen:
        h.files.FailOn(FileOp::kOpenRead, "c:\\sweep\\Z",
                       dos::kSharingViolation);
        break;
      case BreakOff::kAtAViewsMove:
        ASSERT_TRUE(std::filesystem::remove(h.drives.FsPath('c', "sweep/Z")));
        h.options.Set(RunOption::kRemoveEmptyFolders, true);
        h.files.FailOn(FileOp::kChDir, "c:\\", dos::kAccessDenied);
        break;
    }
    EXPECT_ANY_THROW(h.button.Click());
    EXPECT_EQ(h.run.Totals().scans_done, c.scans_done);
    EXPECT_EQ(h.run.Totals().erased, c.erased);
    EXPECT_EQ(h.run.Totals().bytes_freed, c.erased * 5);
    EXPECT_EQ(h.run.Totals().folders_removed, c.folders_removed);
    EXPECT_EQ(h.HostExists('c', "sweep/SUB/A"), c.erased == 0);
    EXPECT_EQ(h.HostExists('c', "sweep/SUB"), c.folders_removed == 0);
  }
}

// A trash of the test's own: a folder of the temporary drive outside both
// sides, which takes every file but those it is told to refuse.
class FolderWastebasket : public Wastebasket {
 public:
  explicit FolderWastebasket(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(testing::FsPath(folder_));
  }
  bool Take(const std::string& host_path, std::string& path_in_trash) override {
    const std::filesystem::path from = testing::FsPath(host_path);
    if (refused.count(testing::Utf8Path(from.filename()))) return false;
    const std::filesystem::path to = testing::FsPath(folder_) / from.filename();
    std::filesystem::rename(from, to);
    path_in_trash = testing::Utf8Path(to);
    return true;
  }
  std::set<std::string> refused;  // host names

 private:
  std::string folder_;
};

// The Win32 services take no wastebasket yet: with one set, they refuse
// every erasure (dos/win32/erasure.h).
#ifdef _WIN32
constexpr bool kServicesMoveToAWastebasket = false;
#else
constexpr bool kServicesMoveToAWastebasket = true;
#endif

std::unique_ptr<FileServices> MakePreview(FileServices& real) {
  return std::make_unique<PreviewFileServices>(real);
}

// The log line that tells what `e` tells, in a run of `mode`.
std::string LineOf(const RunEvent& e, ErasureMode mode) {
  using Kind = RunEvent::Kind;
  switch (e.kind) {
    case Kind::kRunStarted:
      return RunStartsLine();
    case Kind::kReferenceScanned:
      return ReferenceCountLine(e.number);
    case Kind::kSweepScanned:
      return SweepCountLine(e.number);
    case Kind::kIdenticalPair:
      return IdenticalPairLine(e.reference, e.path);
    case Kind::kAttributeResetFailed:
      return AttributeErrorLine(e.path);
    case Kind::kFileErased:
      return mode == ErasureMode::kTrash     ? FileTrashedLine(e.path)
             : mode == ErasureMode::kPreview ? PreviewErasedLine(e.path)
                                             : FileErasedLine(e.path);
    case Kind::kEraseFailed:
      return mode == ErasureMode::kTrash ? TrashFailedLine(e.path)
                                         : EraseFailedLine(e.path);
    case Kind::kFolderRemoved:
      return mode == ErasureMode::kPreview ? PreviewFolderRemovedLine(e.path)
                                           : FolderRemovedLine(e.path);
    case Kind::kStopRequested:
      return StopRequestedLine();
    case Kind::kRunEnded:
      return RunEndsLine();
    case Kind::kPairNotCompared:  // told by no log line
      return "";
  }
  return "?";
}

// A harness whose run erases, trashes or previews, as the tool sets it up.
struct ModeHarness {
  explicit ModeHarness(ErasureMode mode)
      : h("c", {},
          mode == ErasureMode::kPreview ? SweepHarness::Layer(MakePreview)
                                        : SweepHarness::Layer()),
        basket(h.drives.HostPath('c', "TRASH")) {
    if (mode == ErasureMode::kTrash) h.real->SetWastebasket(&basket);
    h.run.SetErasureMode(mode);
    h.run.SetEvents(&events);
  }
  SweepHarness h;
  FolderWastebasket basket;
  RecordingEvents events;
};

// Only the lines that tell an erasure (and its failure, in a trash run) or
// a folder's removal (in a preview) differ by mode; the folder a trash run
// empties is removed as by any run, the preview removes nothing.
TEST(SweepRunTest, EachModeTellsWhatItDidInItsOwnLines) {
  struct Case {
    const char* name;
    ErasureMode mode;
    Lines outcome;  // after the opening and before the end
    bool erased;    // sweep\SUB\A and sweep\SUB gone
  };
  const std::string a = "c:\\sweep\\SUB\\A";
  const std::string r = "c:\\sweep\\R";
  const std::string sub = "c:\\sweep\\SUB";
  const Case cases[] = {
      {"erase",
       ErasureMode::kErase,
       {Same("c:\\ref\\R", r), NotErased(r), Same("c:\\ref\\A", a), Erased(a),
        Erased(sub)},
       true},
      {"trash",
       ErasureMode::kTrash,
       {Same("c:\\ref\\R", r), r + "をごみ箱に移動できませんでした",
        Same("c:\\ref\\A", a), a + "をごみ箱に移動しました", Erased(sub)},
       true},
      {"preview",
       ErasureMode::kPreview,
       {Same("c:\\ref\\R", r), NotErased(r), Same("c:\\ref\\A", a),
        a + "を削除します（プレビューのため削除していません）",
        sub + "を削除します（プレビューのため削除していません）"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode == ErasureMode::kTrash && !kServicesMoveToAWastebasket) continue;
    ModeHarness m(c.mode);
    SweepHarness& h = m.h;
    h.drives.WriteFile('c', "ref/A", "same");
    h.drives.WriteFile('c', "ref/R", "read-only");
    h.drives.WriteFile('c', "sweep/SUB/A", "same");
    MakeReadOnly(h.drives.WriteFile('c', "sweep/R", "read-only"));
    h.options.Set(RunOption::kRemoveEmptyFolders, true);
    h.ShowFolders("c:\\ref", "c:\\sweep");
    h.button.Click();
    EXPECT_EQ(h.Utf8Lines(), Join(Join(Opening(2, 2), c.outcome), {kEnd}));
    EXPECT_EQ(h.HostExists('c', "sweep/SUB"), !c.erased);
    EXPECT_TRUE(h.HostExists('c', "sweep/R"));
    EXPECT_EQ(h.HostExists('c', "TRASH/A"), c.mode == ErasureMode::kTrash);
    EXPECT_EQ(h.run.Totals().erased, 1);
    EXPECT_EQ(h.run.Totals().folders_removed, 1);
  }
}

// Every step is told right after its line, in the log's order: the events
// read as lines are the log without its two scan lines, which tell no step.
TEST(SweepRunTest, EventsFollowTheLogLineForLineInEveryMode) {
  for (ErasureMode mode :
       {ErasureMode::kErase, ErasureMode::kTrash, ErasureMode::kPreview}) {
    SCOPED_TRACE(static_cast<int>(mode));
    if (mode == ErasureMode::kTrash && !kServicesMoveToAWastebasket) continue;
    ModeHarness m(mode);
    SweepHarness& h = m.h;
    h.drives.WriteFile('c', "ref/A", "four");
    h.drives.WriteFile('c', "ref/B", "fifth");
    h.drives.WriteFile('c', "ref/C", "sixsix");
    h.drives.WriteFile('c', "ref/D", "sevense");
    h.drives.WriteFile('c', "sweep/A", "fifth");  // B's bytes
    h.drives.WriteFile('c', "sweep/C", "sixsix");
    h.drives.WriteFile('c', "sweep/D", "sevense");
    h.drives.WriteFile('c', "sweep/SUB/A", "four");
    h.files.FailOn(FileOp::kSetFileAttr, "c:\\sweep\\A", dos::kAccessDenied);
    h.files.FailOn(FileOp::kErase, "c:\\sweep\\C", dos::kSharingViolation);
    h.options.Set(RunOption::kForce, true);
    h.options.Set(RunOption::kRemoveEmptyFolders, true);
    h.ShowFolders("c:\\ref", "c:\\sweep");
    // Stopped at the next yield after C's failure: D is never compared.
    bool stopped = false;
    h.yielder.Always([&] {
      if (!stopped &&
          h.log.History().back() == (mode == ErasureMode::kTrash
                                         ? TrashFailedLine("c:\\sweep\\C")
                                         : EraseFailedLine("c:\\sweep\\C"))) {
        stopped = true;
        h.button.Click();
      }
    });
    h.button.Click();

    Lines from_events;
    for (const RunEvent& e : m.events.Events()) {
      if (e.kind == RunEvent::Kind::kPairNotCompared) continue;
      from_events.push_back(LineOf(e, mode));
    }
    Lines told;
    for (const std::string& line : h.log.History()) {
      if (line != ReferenceScanLine() && line != SweepScanLine()) {
        told.push_back(line);
      }
    }
    EXPECT_EQ(testing::ToUtf8Lines(from_events), testing::ToUtf8Lines(told));
    using Kind = RunEvent::Kind;
    std::vector<Kind> kinds;
    for (const RunEvent& e : m.events.Events()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::kRunStarted, Kind::kReferenceScanned,
                                 Kind::kSweepScanned, Kind::kIdenticalPair,
                                 Kind::kAttributeResetFailed, Kind::kFileErased,
                                 Kind::kIdenticalPair, Kind::kEraseFailed,
                                 Kind::kStopRequested, Kind::kRunEnded}))
        << ::testing::PrintToString(testing::ToUtf8Lines(told));
    const std::vector<RunEvent>& e = m.events.Events();
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[0].mode, mode);
    EXPECT_EQ(e[1].number, 4);
    EXPECT_EQ(e[2].number, 4);
    EXPECT_EQ(e[3].number, 5);  // the pair's size
    EXPECT_EQ(e[5].number, 5);  // the bytes freed
    EXPECT_EQ(e[7].cause, EraseFailureCause::kRefused);
  }
}

// The folder removals of a run, told after their lines, deepest first.
TEST(SweepRunTest, EventsTellEachFolderRemoved) {
  ModeHarness m(ErasureMode::kErase);
  SweepHarness& h = m.h;
  h.drives.WriteFile('c', "ref/A", "same");
  h.drives.WriteFile('c', "sweep/KEEP", "kept");
  h.drives.WriteFile('c', "sweep/SUB/DEEP/A", "same");
  h.options.Set(RunOption::kRemoveEmptyFolders, true);
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  std::vector<std::string> removed;
  for (const RunEvent& e : m.events.Events()) {
    if (e.kind == RunEvent::Kind::kFolderRemoved) removed.push_back(e.path);
  }
  EXPECT_EQ(removed, (std::vector<std::string>{"c:\\sweep\\SUB\\DEEP",
                                               "c:\\sweep\\SUB"}));
  EXPECT_EQ(m.events.Events().back().kind, RunEvent::Kind::kRunEnded);
}

// Why an erasure failed, as the event and the totals tell it.
TEST(SweepRunTest, FailedErasuresAreToldByTheirCause) {
  enum class Setup {
    kHidden,
    kSystem,
    kReadOnly,
    kHiddenResetRefused,
    kRewrittenMeanwhile,
    kGoneMeanwhile,
    kReferenceRewrittenMeanwhile,
    kSharingViolation,
    kAccessDenied,
    kTrashRefuses,
  };
  struct Case {
    const char* name;
    Setup setup;
    bool force;
    EraseFailureCause cause;
  };
  using C = EraseFailureCause;
  const Case cases[] = {
      {"hidden, not forced", Setup::kHidden, false, C::kNeedsForce},
      {"system, not forced", Setup::kSystem, false, C::kNeedsForce},
      {"read-only, not forced", Setup::kReadOnly, false, C::kNeedsForce},
      {"hidden, its forced reset refused", Setup::kHiddenResetRefused, true,
       C::kRefused},
      {"rewritten between comparison and erasure", Setup::kRewrittenMeanwhile,
       false, C::kChanged},
      {"gone between comparison and erasure", Setup::kGoneMeanwhile, true,
       C::kChanged},
      {"the reference rewritten before the erasure",
       Setup::kReferenceRewrittenMeanwhile, false, C::kChanged},
      {"in use by another program", Setup::kSharingViolation, false,
       C::kRefused},
      {"refused by the system", Setup::kAccessDenied, false, C::kRefused},
      {"no trash takes it", Setup::kTrashRefuses, false, C::kRefused},
  };
  const std::string dup = "c:\\sweep\\A";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModeHarness m(c.setup == Setup::kTrashRefuses ? ErasureMode::kTrash
                                                  : ErasureMode::kErase);
    SweepHarness& h = m.h;
    const std::string ref_host = h.drives.WriteFile('c', "ref/A", "same");
    const std::string dup_host = h.drives.WriteFile('c', "sweep/A", "same");
    const auto rewrite = [](const std::string& host) {
      // The same size, other bytes: only the stamps and bytes tell.
      std::ofstream(testing::FsPath(host), std::ios::binary) << "SAME";
      std::filesystem::last_write_time(
          testing::FsPath(host),
          std::filesystem::last_write_time(testing::FsPath(host)) +
              std::chrono::seconds(5));
    };
    switch (c.setup) {
      case Setup::kHidden:
      case Setup::kHiddenResetRefused:
        ASSERT_EQ(h.files.SetFileAttr(dup, faHidden), 0);
        break;
      case Setup::kSystem:
        ASSERT_EQ(h.files.SetFileAttr(dup, faSysFile), 0);
        break;
      case Setup::kReadOnly:
        MakeReadOnly(dup_host);
        break;
      case Setup::kRewrittenMeanwhile:
        h.files.Before(FileOp::kErase, dup, 1, [&] { rewrite(dup_host); });
        break;
      case Setup::kGoneMeanwhile:
        h.files.Before(FileOp::kErase, dup, 1, [&] {
          std::filesystem::remove(testing::FsPath(dup_host));
        });
        break;
      case Setup::kReferenceRewrittenMeanwhile:
        h.files.Before(FileOp::kErase, dup, 1, [&] { rewrite(ref_host); });
        break;
      case Setup::kSharingViolation:
        h.files.FailOn(FileOp::kErase, dup, dos::kSharingViolation);
        break;
      case Setup::kAccessDenied:
        h.files.FailOn(FileOp::kErase, dup, dos::kAccessDenied);
        break;
      case Setup::kTrashRefuses:
        m.basket.refused.insert("A");
        break;
    }
    if (c.setup == Setup::kHiddenResetRefused) {
      h.files.FailOn(FileOp::kSetFileAttr, dup, dos::kAccessDenied);
    }
    h.options.Set(RunOption::kForce, c.force);
    h.ShowFolders("c:\\ref", "c:\\sweep");
    h.button.Click();

    std::vector<EraseFailureCause> causes;
    for (const RunEvent& e : m.events.Events()) {
      if (e.kind == RunEvent::Kind::kEraseFailed) causes.push_back(e.cause);
    }
    EXPECT_EQ(causes, std::vector<EraseFailureCause>{c.cause});
    const RunTotals& t = h.run.Totals();
    EXPECT_EQ(t.erased, 0);
    EXPECT_EQ(t.erase_failures, 1);
    EXPECT_EQ(t.failures_needing_force, c.cause == C::kNeedsForce);
    EXPECT_EQ(t.failures_refused, c.cause == C::kRefused);
    EXPECT_EQ(t.failures_changed, c.cause == C::kChanged);
    EXPECT_EQ(h.HostExists('c', "sweep/A"), c.setup != Setup::kGoneMeanwhile);
    EXPECT_TRUE(h.HostExists('c', "ref/A"));
  }
}

}  // namespace
}  // namespace dupereap
