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
#include "engine/sweep_run_fixture.h"
#include "engine/testing/recording_events.h"
#include "engine/testing/sweep_harness.h"
#include "text/cp932.h"

namespace dupereap {
namespace {

using testing::FileOp;
using testing::RecordingEvents;
using testing::RunEvent;
using testing::SweepHarness;
using namespace sweep_run_testing;


// Caption and handler are checked separately because they can disagree: a stop request gives back
// the start handler while the caption keeps its stop text until the run ends.
void ExpectIdle(const SweepHarness& h) {
  EXPECT_EQ(h.button.Caption(), StartCaption());
  EXPECT_EQ(h.button.Handler(), ClickHandler::kStart);
  EXPECT_FALSE(h.run.InProgress());
}

// Both sides list the same folder, so P, Q and R are each reference and candidate. P passes over
// itself, differs from Q in the last byte and matches R, so P goes. Q finds no twin. R no longer
// meets P, whose row is marked, and so the last file of the group stays.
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
  // Cell takes the column first, then the row: column 0 holds paths and column 1 sizes as text.
  // The mark overwrites the size, and since no file has the size -1, a later search by size passes
  // the row over. Q, in row 1, was not erased and keeps its 11 bytes.
  EXPECT_EQ(h.reference.Cell(1, 0), "-1");  // P's mark of use
  EXPECT_EQ(h.reference.Cell(1, 1), "11");
  ExpectIdle(h);
  EXPECT_EQ(h.gauge.MaxValue(), 3);
  EXPECT_EQ(h.gauge.Progress(), 3);
  // The gauge is set once for each sweep row, with the row's number counted from 1, whether or not
  // the row had a duplicate.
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
  // One side is empty in each case, so there is never a pair to compare and the one file present
  // must survive.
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
    // The two flags convert to 0 or 1, which is the number of files written on that side. No line
    // stands between the opening and the end line.
    EXPECT_EQ(h.Utf8Lines(),
              Join(Opening(c.files_in_reference, c.files_in_sweep), {kEnd}));
    // The maximum of the gauge is the number of sweep files, not of reference files. An empty
    // sweep therefore ends at 0 of 0, while a sweep file without any candidate still moves the
    // gauge to 1.
    EXPECT_EQ(h.gauge.MaxValue(), c.files_in_sweep ? 1 : 0);
    EXPECT_EQ(h.gauge.Progress(), c.files_in_sweep ? 1 : 0);
    EXPECT_TRUE(h.HostExists('c', c.files_in_sweep ? "sweep/A" : "ref/A"));
    ExpectIdle(h);
  }
}

// The reference list shrinks from five files to one between the runs. X is four bytes long like
// the files of big, while S has five, so X could be erased in the second run just if a row of the
// first were still found.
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
  // A list of one file has two rows: row 0 for S and a blank row after it. Both columns of that
  // second row must be empty, or a path or size of the first run would still be there to search.
  EXPECT_EQ(h.reference.RowCount(), 2);
  EXPECT_EQ(h.reference.Cell(0, 1), "");
  EXPECT_EQ(h.reference.Cell(1, 1), "");
  // The search in column 0 gives -1 when no row holds the path.
  EXPECT_EQ(h.reference.FindFirst(0, "c:\\big\\F3"), -1);
}

TEST(SweepRunTest, SweepFolderInsideReferenceNeverMeetsItselfAndMarksErased) {
  SweepHarness h;
  // c:\ref\SUB is the sweep folder and is listed on the reference side too,
  // with the view's lower case "sub" against the listed "SUB".
  h.drives.WriteFile('c', "ref/A", "twin");
  // These two files have a row on both sides. Erasing B must mark its reference row even though
  // the erased path says "sub" and the listed one "SUB", so the lookup may not depend on case.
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
  // A is listed on the reference side alone, so it is never a duplicate to erase and can serve as
  // the twin of both B and C.
  EXPECT_TRUE(h.HostExists('c', "ref/A"));
  EXPECT_EQ(h.reference.Cell(1, 1), "-1");
  EXPECT_EQ(h.reference.Cell(1, 2), "-1");
}

// A successful erasure ends a row's walk, but a refused one does not: the walk goes on to the next
// identical reference file. One sweep file with three twins thus gives three pair lines, each
// followed by its own failure line.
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
  // The attempts tell two kinds of refusal apart. Without force, a hidden file is turned down
  // before the erase is called, so the count is 0. A read-only file is passed to the erase, which
  // refuses it, so the count is 1. With force the attributes are reset first and a single attempt
  // succeeds.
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
    // The result 0 means success. The assertion stops the test if the attribute could not be set,
    // since a plain file would be erased in the unforced cases too.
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

// The forced reset changes the file before the erase is tried. When the erase then fails, the file
// stays, and it must not be left visible and writable as a side effect of the attempt.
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
  // The search is made with faAnyFile so that a file that is hidden again can still be found. A
  // search that succeeded has to be closed, which the last line of the test does.
  ASSERT_EQ(h.files.FindFirst("c:\\sweep\\A", faAnyFile, rec), 0);
  EXPECT_EQ(testing::AsSet(rec.attr), testing::AsSet(faReadOnly | faHidden));
  h.files.FindClose(rec);
}

// With force set, the reset is tried even on a file that was given no special attribute. Its
// refusal costs one log line and nothing more: the erase follows, and here it succeeds because the
// file itself does not stand in its way.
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
  // The subfolder options are read once, for the scans, so a change after them has no effect on
  // this run. The other two are read again for each of the two duplicates, which is why an option
  // set in the middle still counts.
  EXPECT_EQ(h.options.Reads(RunOption::kReferenceSubfolders), 1);
  EXPECT_EQ(h.options.Reads(RunOption::kSweepSubfolders), 1);
  EXPECT_EQ(h.options.Reads(RunOption::kForce), 2);
  EXPECT_EQ(h.options.Reads(RunOption::kRemoveEmptyFolders), 2);
  // The sweep folder, empty after B, is removed; the view moves to c:\ .
  EXPECT_FALSE(h.HostExists('c', "sweep"));
  // A folder shown in a view has to be left before it can be removed, so the sweep view is moved
  // to the parent first.
  EXPECT_EQ(h.view2.CurrentFolder(), "c:\\");
  // The last line is the end line, so the folder's removal is the one before it. It is told with
  // the same words as a file's erasure.
  EXPECT_EQ(h.Utf8Lines().end()[-2], Erased("c:\\sweep"));
}

TEST(SweepRunTest, SubfolderOptionsDecideWhatIsListed) {
  SweepHarness h;
  h.drives.WriteFile('c', "ref/A", "a");
  h.drives.WriteFile('c', "ref/SUB/B", "b");
  h.drives.WriteFile('c', "sweep/A", "a");
  h.drives.WriteFile('c', "sweep/SUB/B", "b");
  // The sweep side keeps its default, which includes subfolders. Two files are listed there
  // against one reference file, and the twin of sweep\SUB\B is not among the listed ones, so that
  // file stays although an identical one exists on the disk.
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
  // The function changes the drive table before the harness uses it: d: is pointed at the host
  // folder of c:, so c:\data\A and d:\data\A name one file.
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
    // The size of "alone" is 5 and that of "twin" 4, so A has no candidate but itself. B and C are
    // candidates of each other, which leads to the erasure and then to the missing file.
    h.button.Click();
    ADD_FAILURE() << "the run was expected to break off";
  } catch (const IOError& e) {
    EXPECT_EQ(e.Code(), dos::kFileNotFound);
  }
  // No end line is expected, because the error leaves the run before it is written. The erasure
  // already logged stays in the log.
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
  // The existing file comes first and the new link second. Both names then share one inode, and
  // the run must treat the pair as one file: erasing the link would free nothing and is not a
  // removal of a duplicate.
  std::filesystem::create_hard_link(testing::FsPath(ref),
                                    h.drives.FsPath('c', "sweep/A"));
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines(), Join(Opening(1, 1), {kEnd}));
  EXPECT_TRUE(h.HostExists('c', "sweep/A"));
  // The pair is recognised by the files' identity before any content is read, so the reference
  // file is never opened. It leaves no line in the log either.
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
  // Pruning takes DEEP and then SUB after B has gone, which makes two folders. The sweep folder
  // itself stays because it still holds R.
  h.options.Set(RunOption::kRemoveEmptyFolders, true);
  h.ShowFolders("c:\\ref", "c:\\sweep");
  struct Expected {
    int64_t erased, bytes_freed, erase_failures, folders_removed;
  };
  // The second run finds only the read-only file, refused again.
  for (const Expected& e : {Expected{2, 12, 2, 2}, Expected{0, 0, 2, 0}}) {
    // The log keeps the lines of the first run, so the number of lines is taken before the click
    // and the count below starts there. Otherwise the second run would seem to have four refusals.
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
  // The order of the steps decides the numbers. With no room for the first line, the scans have
  // not run. SUB\A is handled before Z, so its erasure is already counted when Z cannot be opened.
  // In the last case SUB is removed and counted before the move out of the sweep folder fails.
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
        // Z has to go before the run starts: with it in place the sweep folder would not become
        // empty, the view would have no need to move and the injected failure would never be met.
        ASSERT_TRUE(std::filesystem::remove(h.drives.FsPath('c', "sweep/Z")));
        h.options.Set(RunOption::kRemoveEmptyFolders, true);
        h.files.FailOn(FileOp::kChDir, "c:\\", dos::kAccessDenied);
        break;
    }
    // The cases fail with different kinds of error, from the log or from the disk, and what
    // matters here is the totals left behind, so any exception is accepted.
    EXPECT_ANY_THROW(h.button.Click());
    EXPECT_EQ(h.run.Totals().scans_done, c.scans_done);
    EXPECT_EQ(h.run.Totals().erased, c.erased);
    // The erased file holds "first", 5 bytes, so one erasure gives 5 and none gives 0.
    EXPECT_EQ(h.run.Totals().bytes_freed, c.erased * 5);
    EXPECT_EQ(h.run.Totals().folders_removed, c.folders_removed);
    EXPECT_EQ(h.HostExists('c', "sweep/SUB/A"), c.erased == 0);
    EXPECT_EQ(h.HostExists('c', "sweep/SUB"), c.folders_removed == 0);
  }
}

}  // namespace
}  // namespace dupereap
