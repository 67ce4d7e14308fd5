// The stop request and the start/stop button's states, driven from the
// run's yields as the window's events would be.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/run_messages.h"
#include "engine/sweep_run.h"
#include "engine/testing/sweep_harness.h"
#include "text/cp932.h"
#include "dos/dos_error.h"

namespace dupereap {
namespace {

using testing::FileOp;
using testing::SweepHarness;

const std::string kStopLine = "処理を中止します";
const std::string kEndLine = "終了しました";

// c:\ref and c:\sweep (with a subfolder each), three duplicate pairs and a
// pair that differs in its last byte, of one size, so that there are yields
// of every kind: folder scans, candidates, block comparisons.
void MakeTree(SweepHarness& h) {
  const std::string block(40000, 'b');  // two blocks per comparison
  h.drives.WriteFile('c', "ref/A", block + "1");
  h.drives.WriteFile('c', "ref/SUB/B", block + "2");
  h.drives.WriteFile('c', "ref/C", block + "3");
  h.drives.WriteFile('c', "sweep/A", block + "1");
  h.drives.WriteFile('c', "sweep/SUB/B", block + "2");
  h.drives.WriteFile('c', "sweep/X", block + "9");
  h.ShowFolders("c:\\ref", "c:\\sweep");
}

// The yield numbers of the tests below count the comparisons' blocks, as
// the walk without digests gives them.
void UsePlainWalk(SweepHarness& h) {
  h.run.SetCandidateSearch(std::make_unique<IndexedCandidateSearch>());
}

int YieldsOfACompleteRun() {
  SweepHarness h;
  MakeTree(h);
  h.button.Click();
  return h.yielder.Count();
}

TEST(SweepStopTest, StopAtEveryYieldEndsTheRunAsAfterACompleteSweep) {
  const int total = YieldsOfACompleteRun();
  ASSERT_GT(total, 10);
  for (int n = 1; n <= total; ++n) {
    SCOPED_TRACE("stop at yield " + std::to_string(n));
    SweepHarness h;
    MakeTree(h);
    h.yielder.At(n, [&] {
      EXPECT_EQ(h.button.Handler(), ClickHandler::kStop);
      EXPECT_EQ(h.button.Caption(), StopCaption());
      h.button.Click();  // the stop request
      EXPECT_EQ(h.run.StopFlag(), 1);
      EXPECT_EQ(h.button.Handler(), ClickHandler::kStart);
      EXPECT_EQ(h.button.Caption(), StopCaption());
      h.button.Click();  // a start request now is ignored
    });
    h.button.Click();
    const auto lines = h.Utf8Lines();
    // One stop line, one start line, the end line last; the run ends in the
    // idle state with the gauge at its maximum.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kStopLine), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "処理を開始します"), 1);
    EXPECT_EQ(lines.back(), kEndLine);
    EXPECT_EQ(h.button.Caption(), StartCaption());
    EXPECT_EQ(h.button.Handler(), ClickHandler::kStart);
    EXPECT_EQ(h.gauge.Progress(), h.gauge.MaxValue());
    // Lines 1 to 5 always complete.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_LE(std::find(lines.begin(), lines.end(), "削除対象3件検索しました") -
                  lines.begin(),
              5);
    // After the stop line, only the comparison under way may still remove
    // its duplicate: at most one pair line, then its erasure.
    auto stop = std::find(lines.begin(), lines.end(), kStopLine);
    int pairs_after = 0;
    for (auto it = stop; it != lines.end(); ++it) {
      if (it->find("は同じファイルです") != std::string::npos) ++pairs_after;
    }
    EXPECT_LE(pairs_after, 1);
    if (n <= 4) {  // a yield of the scans: the sweep handles no row
      EXPECT_EQ(h.files.Reads(), 0);
      EXPECT_TRUE(h.HostExists('c', "sweep/A"));
      EXPECT_TRUE(h.HostExists('c', "sweep/SUB/B"));
    }
  }
}

TEST(SweepStopTest, StopDuringTheReferenceScanLetsBothScansComplete) {
  SweepHarness h;
  MakeTree(h);
  h.yielder.At(1, [&] { h.button.Click(); });  // c:\ref's own yield
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines(),
            (std::vector<std::string>{
                "処理を開始します", "比較元ファイル検索中", kStopLine,
                "比較元3件検索しました", "削除対象ファイル検索中",
                "削除対象3件検索しました", kEndLine}));
  EXPECT_EQ(h.gauge.MaxValue(), 3);
  EXPECT_EQ(h.gauge.Progress(), 3);
  EXPECT_EQ(h.gauge.ProgressHistory(), (std::vector<int64_t>{3}));
}

TEST(SweepStopTest, PairProvedIdenticalAfterTheStopIsStillRemoved) {
  SweepHarness h;
  MakeTree(h);
  UsePlainWalk(h);
  // Yields: 4 scans; then sweep A's candidate A (yield 5), its two block
  // yields (6, 7). Stop inside the second block.
  h.yielder.At(7, [&] { h.button.Click(); });
  h.button.Click();
  const auto lines = h.Utf8Lines();
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      kStopLine, "c:\\ref\\Aとc:\\sweep\\Aは同じファイルです",
                      "c:\\sweep\\Aを削除しました", kEndLine}));
  EXPECT_FALSE(h.HostExists('c', "sweep/A"));
  EXPECT_TRUE(h.HostExists('c', "sweep/SUB/B"));
}

TEST(SweepStopTest, StopBeforeACandidateGivesUpTheRowWithoutComparing) {
  SweepHarness h;
  MakeTree(h);
  UsePlainWalk(h);
  h.yielder.At(5, [&] { h.button.Click(); });  // sweep A's first candidate
  h.button.Click();
  EXPECT_EQ(h.files.Reads(), 0);
  EXPECT_TRUE(h.HostExists('c', "sweep/A"));
  // Row 1 is set on the gauge before its stop test leaves the sweep.
  EXPECT_EQ(h.gauge.ProgressHistory(), (std::vector<int64_t>{1, 3}));
}

TEST(SweepStopTest, ErrorLeavesTheButtonBrokenOffUntilAStopAndARun) {
  SweepHarness h;
  MakeTree(h);
  h.files.FailOn(FileOp::kOpenRead, "c:\\sweep\\A", dos::kSharingViolation);
  EXPECT_THROW(h.button.Click(), IOError);
  // Broken off: caption 中止, the stop handler, StopFlag 0; no end line, the
  // gauge where it was.
  EXPECT_FALSE(h.run.InProgress());
  EXPECT_EQ(h.button.Caption(), StopCaption());
  EXPECT_EQ(h.button.Handler(), ClickHandler::kStop);
  EXPECT_EQ(h.run.StopFlag(), 0);
  EXPECT_NE(h.Utf8Lines().back(), kEndLine);
  EXPECT_EQ(h.gauge.Progress(), 0);
  EXPECT_EQ(h.gauge.MaxValue(), 3);
  // The click runs the stop request: line 12, then the start handler with
  // the caption still 中止.
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines().back(), kStopLine);
  EXPECT_EQ(h.button.Handler(), ClickHandler::kStart);
  EXPECT_EQ(h.button.Caption(), StopCaption());
  // The next click starts a new run, which ends idle.
  h.files.ClearFaults();
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines().back(), kEndLine);
  EXPECT_EQ(h.button.Caption(), StartCaption());
  EXPECT_EQ(h.button.Handler(), ClickHandler::kStart);
}

TEST(SweepStopTest, ErrorAfterAStopLeavesTheStartHandler) {
  SweepHarness h;
  MakeTree(h);
  UsePlainWalk(h);
  // Stop at the first block yield of sweep A's comparison, which goes on;
  // its next read then fails (the drive stops being ready).
  h.yielder.At(6, [&] {
    h.button.Click();
    h.files.FailOn(FileOp::kBlockRead, "c:\\ref\\A", dos::kNotReady);
  });
  EXPECT_THROW(h.button.Click(), IOError);
  EXPECT_EQ(h.button.Caption(), StopCaption());
  EXPECT_EQ(h.button.Handler(), ClickHandler::kStart);
  EXPECT_EQ(h.run.StopFlag(), 1);
  h.files.ClearFaults();
  h.button.Click();  // a new run
  EXPECT_EQ(h.Utf8Lines().back(), kEndLine);
  EXPECT_EQ(h.button.Caption(), StartCaption());
}

}  // namespace
}  // namespace dupereap
