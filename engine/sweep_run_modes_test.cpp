// The sweep run in each of its modes (erase, trash, preview): the lines each
// writes, and the steps told as events beside the log.
#include "engine/sweep_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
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

// A trash of the test's own: a folder of the temporary drive outside both
// sides, which takes every file but those it is told to refuse.
class FolderWastebasket : public Wastebasket {
 public:
  // The folder is made at once because the rename in Take needs an existing target folder. It
  // takes a DOS-independent host path, which FsPath turns into a filesystem path.
  explicit FolderWastebasket(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(testing::FsPath(folder_));
  }
  // Moves the file by renaming it into one flat folder under its own file name, so the source
  // folder is not kept in the result. A refusal returns false before anything is touched and
  // leaves path_in_trash as it was; a failing rename throws instead of returning false.
  bool Take(const std::string& host_path, std::string& path_in_trash) override {
    const std::filesystem::path from = testing::FsPath(host_path);
    // The test is on the file name alone, without its folder: "A" in the set refuses sweep\A and
    // sweep\SUB\A alike.
    if (refused.count(testing::Utf8Path(from.filename()))) return false;
    const std::filesystem::path to = testing::FsPath(folder_) / from.filename();
    // A rename replaces a file of the same name already in the folder, so a test that looks into
    // the trash should send it distinct names.
    std::filesystem::rename(from, to);
    path_in_trash = testing::Utf8Path(to);
    return true;
  }
  // Filled by a test before its run starts; while the set is empty, no file is refused.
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

// Has the shape of a harness layer: it gets the real services and returns the ones put over them,
// here those of the preview.
std::unique_ptr<FileServices> MakePreview(FileServices& real) {
  return std::make_unique<PreviewFileServices>(real);
}

// The log line that tells what `e` tells, in a run of `mode`.
std::string LineOf(const RunEvent& e, ErasureMode mode) {
  using Kind = RunEvent::Kind;
  // There is no default, so a compiler that warns of unhandled enum values can point out a kind
  // added without its line here.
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
      // Erasing is the one step with three wordings, one for each mode. The other steps below have
      // at most two.
      return mode == ErasureMode::kTrash     ? FileTrashedLine(e.path)
             : mode == ErasureMode::kPreview ? PreviewErasedLine(e.path)
                                             : FileErasedLine(e.path);
    case Kind::kEraseFailed:
      // A preview shares the plain failure line with an erase run, since only a trash run speaks
      // of the trash here.
      return mode == ErasureMode::kTrash ? TrashFailedLine(e.path)
                                         : EraseFailedLine(e.path);
    case Kind::kFolderRemoved:
      // A trash run falls in with the erase run here: folders it empties are removed and not
      // moved, so the ordinary removal line applies.
      return mode == ErasureMode::kPreview ? PreviewFolderRemovedLine(e.path)
                                           : FolderRemovedLine(e.path);
    case Kind::kStopRequested:
      return StopRequestedLine();
    case Kind::kRunEnded:
      return RunEndsLine();
    case Kind::kPairNotCompared:  // told by no log line
      return "";
  }
  // Reached only by a value outside the listed kinds. The "?" matches no log line, so a comparison
  // with the log fails visibly.
  return "?";
}

// A harness whose run erases, trashes or previews, as the tool sets it up.
struct ModeHarness {
  // Sets up the three modes at different places: the preview by a layer over the file services,
  // the trash by a wastebasket given to the real services, and each of them by the mode told to
  // the run itself. Mode and services have to agree, so a test should build the harness anew for
  // another mode.
  explicit ModeHarness(ErasureMode mode)
      : h("c", {},
          mode == ErasureMode::kPreview ? SweepHarness::Layer(MakePreview)
                                        : SweepHarness::Layer()),
        basket(h.drives.HostPath('c', "TRASH")) {
    if (mode == ErasureMode::kTrash) h.real->SetWastebasket(&basket);
    h.run.SetErasureMode(mode);
    h.run.SetEvents(&events);
  }
  // Must stay declared before basket: members are initialised in the order of declaration, and the
  // basket's folder is worked out from h.drives.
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
  // In each mode R comes first and is refused, as it is read-only and force is not set; then SUB\A
  // succeeds, which leaves SUB empty and brings the folder line.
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
    // The contents differ in size, 4 bytes for A and 9 for R, so each sweep file has a single
    // reference of its own size and yields one pair line.
    h.drives.WriteFile('c', "ref/A", "same");
    h.drives.WriteFile('c', "ref/R", "read-only");
    h.drives.WriteFile('c', "sweep/SUB/A", "same");
    MakeReadOnly(h.drives.WriteFile('c', "sweep/R", "read-only"));
    h.options.Set(RunOption::kRemoveEmptyFolders, true);
    h.ShowFolders("c:\\ref", "c:\\sweep");
    h.button.Click();
    EXPECT_EQ(h.Utf8Lines(), Join(Join(Opening(2, 2), c.outcome), {kEnd}));
    // The folder itself is checked, not just its file: it goes only if A left it and the pruning
    // then ran. In a preview both are still there.
    EXPECT_EQ(h.HostExists('c', "sweep/SUB"), !c.erased);
    EXPECT_TRUE(h.HostExists('c', "sweep/R"));
    EXPECT_EQ(h.HostExists('c', "TRASH/A"), c.mode == ErasureMode::kTrash);
    // The totals are the same in all three modes: a preview counts the erasure and the folder
    // removal it tells, although the disk is unchanged.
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
    // The references are 4, 5, 6 and 7 bytes long, so the size alone picks one reference for each
    // sweep file. That makes the order of the events below predictable and lets a number of 5
    // stand for the pair B and sweep\A only.
    h.drives.WriteFile('c', "ref/A", "four");
    h.drives.WriteFile('c', "ref/B", "fifth");
    h.drives.WriteFile('c', "ref/C", "sixsix");
    h.drives.WriteFile('c', "ref/D", "sevense");
    h.drives.WriteFile('c', "sweep/A", "fifth");  // B's bytes
    h.drives.WriteFile('c', "sweep/C", "sixsix");
    h.drives.WriteFile('c', "sweep/D", "sevense");
    h.drives.WriteFile('c', "sweep/SUB/A", "four");
    // With force set the run tries to reset the attributes first. This refusal gives an event of
    // its own, and the erasure is still tried and succeeds.
    h.files.FailOn(FileOp::kSetFileAttr, "c:\\sweep\\A", dos::kAccessDenied);
    h.files.FailOn(FileOp::kErase, "c:\\sweep\\C", dos::kSharingViolation);
    h.options.Set(RunOption::kForce, true);
    h.options.Set(RunOption::kRemoveEmptyFolders, true);
    h.ShowFolders("c:\\ref", "c:\\sweep");
    // Stopped at the next yield after C's failure: D is never compared.
    bool stopped = false;
    // The hook runs at every yield and looks at the log's last line, which spares the test a yield
    // number. The log cannot be empty then, as the start line is written before the first scan
    // yields. The flag is set before the click, so the button is pressed once: a second press
    // would meet the start handler.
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
      // Skipped before LineOf is called, since its empty string would stand as an extra line
      // against the log.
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
    // No folder removal appears although pruning is on: the stop comes before sweep\SUB\A is
    // reached, so SUB keeps its file and the sweep folder keeps C and D.
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::kRunStarted, Kind::kReferenceScanned,
                                 Kind::kSweepScanned, Kind::kIdenticalPair,
                                 Kind::kAttributeResetFailed, Kind::kFileErased,
                                 Kind::kIdenticalPair, Kind::kEraseFailed,
                                 Kind::kStopRequested, Kind::kRunEnded}))
        << ::testing::PrintToString(testing::ToUtf8Lines(told));
    const std::vector<RunEvent>& e = m.events.Events();
    // An assertion that ends the test, because the lines below index into the events and would
    // read past the end of a shorter list.
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[0].mode, mode);
    EXPECT_EQ(e[1].number, 4);
    EXPECT_EQ(e[2].number, 4);
    EXPECT_EQ(e[3].number, 5);  // the pair's size
    EXPECT_EQ(e[5].number, 5);  // the bytes freed
    // The sharing violation set on C's erasure is told as a refusal by the system, not as a
    // changed file or a need for force.
    EXPECT_EQ(e[7].cause, EraseFailureCause::kRefused);
  }
}

// The folder removals of a run, told after their lines, deepest first, each
// with its host path.
TEST(SweepRunTest, EventsTellEachFolderRemoved) {
  ModeHarness m(ErasureMode::kErase);
  SweepHarness& h = m.h;
  h.drives.WriteFile('c', "ref/A", "same");
  // KEEP has the size of ref\A but other bytes, so it is compared and stays. It keeps the sweep
  // folder from becoming empty, which ends the pruning at SUB.
  h.drives.WriteFile('c', "sweep/KEEP", "kept");
  h.drives.WriteFile('c', "sweep/SUB/DEEP/A", "same");
  h.options.Set(RunOption::kRemoveEmptyFolders, true);
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  // Filled in step with hosts: entry i of both comes from the same event.
  std::vector<std::string> removed;
  std::vector<std::optional<std::string>> hosts;
  for (const RunEvent& e : m.events.Events()) {
    if (e.kind != RunEvent::Kind::kFolderRemoved) continue;
    removed.push_back(e.path);
    hosts.push_back(e.host_path);
  }
  EXPECT_EQ(removed, (std::vector<std::string>{"c:\\sweep\\SUB\\DEEP",
                                               "c:\\sweep\\SUB"}));
  // Where each lay on the host, asked before it went.
  EXPECT_EQ(hosts, (std::vector<std::optional<std::string>>{
                       h.drives.HostPath('c', "sweep/SUB/DEEP"),
                       h.drives.HostPath('c', "sweep/SUB")}));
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
  // Force is off where it would hide the cause under test: a hidden file with force on would have
  // its attribute reset and be erased.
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
    // This case runs on every platform, unlike the trash runs above: services that refuse all
    // erasures once a wastebasket is set give the same expected refusal.
    ModeHarness m(c.setup == Setup::kTrashRefuses ? ErasureMode::kTrash
                                                  : ErasureMode::kErase);
    SweepHarness& h = m.h;
    const std::string ref_host = h.drives.WriteFile('c', "ref/A", "same");
    const std::string dup_host = h.drives.WriteFile('c', "sweep/A", "same");
    // The stream is a temporary, closed at the end of its statement, so the time set next is not
    // overwritten by a late flush. Moving the stamp on by 5 seconds makes it differ even where
    // file times are coarse or the write falls within the same tick.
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
        // The hook fires just before the first erase call on the duplicate, thus after the pair
        // was compared and found identical.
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
    // Set only after the switch: the fault hits SetFileAttr on this path, and the case needs that
    // same call to succeed once to make the file hidden.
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
    // Compares the whole list, so a second failure event for the one pair would fail the test as
    // well as a wrong cause.
    EXPECT_EQ(causes, std::vector<EraseFailureCause>{c.cause});
    const RunTotals& t = h.run.Totals();
    EXPECT_EQ(t.erased, 0);
    EXPECT_EQ(t.erase_failures, 1);
    // The bool stands for the expected count, 1 or 0. For a hidden file without force the three
    // counters must read 1, 0, 0, so they add up to the single failure in erase_failures.
    EXPECT_EQ(t.failures_needing_force, c.cause == C::kNeedsForce);
    EXPECT_EQ(t.failures_refused, c.cause == C::kRefused);
    EXPECT_EQ(t.failures_changed, c.cause == C::kChanged);
    // A failed erasure leaves the duplicate in place; it is missing only where the hook itself
    // removed it.
    EXPECT_EQ(h.HostExists('c', "sweep/A"), c.setup != Setup::kGoneMeanwhile);
    EXPECT_TRUE(h.HostExists('c', "ref/A"));
  }
}

}  // namespace
}  // namespace dupereap
