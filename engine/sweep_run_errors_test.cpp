// Failures during a run: which ones break it off and what they leave behind,
// and which ones the run goes on from.
#include <filesystem>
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

void MakePairs(SweepHarness& h) {
  h.drives.WriteFile('c', "ref/A", "first");
  h.drives.WriteFile('c', "ref/B", "second!");
  h.drives.WriteFile('c', "sweep/A", "first");
  h.drives.WriteFile('c', "sweep/B", "second!");
  h.ShowFolders("c:\\ref", "c:\\sweep");
}

void ExpectBrokenOff(const SweepHarness& h) {
  EXPECT_EQ(h.button.Caption(), StopCaption());
  EXPECT_EQ(h.button.Handler(), ClickHandler::kStop);
  EXPECT_NE(ToUtf8ForDisplay(h.log.History().back()), "終了しました");
  EXPECT_FALSE(h.run.InProgress());
}

TEST(SweepErrorTest, ComparisonErrorsBreakTheRunOffWithTheirMessage) {
  struct Case {
    const char* name;
    std::function<void(SweepHarness&)> fault;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"reference file vanished after the scan",
       [](SweepHarness& h) {
         // Inside the yield of sweep A's candidate, before its comparison.
         h.yielder.At(3, [&h] {
           std::filesystem::remove(h.drives.HostPath('c', "ref/A"));
         });
       },
       "ファイルが見つかりません"},
      {"sweep file locked by another program",
       [](SweepHarness& h) {
         h.files.FailOn(FileOp::kOpenRead, "c:\\sweep\\A",
                        dos::kSharingViolation);
       },
       "I/O エラー (32)"},
      {"reference drive no longer ready",
       [](SweepHarness& h) {
         h.yielder.At(3, [&h] { h.files.SetDriveNotReady('c'); });
       },
       "I/O エラー (21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepHarness h;
    MakePairs(h);
    c.fault(h);
    try {
      h.button.Click();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ToUtf8ForDisplay(ExceptionMessage(e)), c.message);
    }
    ExpectBrokenOff(h);
    h.files.ClearFaults();
    EXPECT_TRUE(h.HostExists('c', "sweep/A"));
    EXPECT_TRUE(h.HostExists('c', "sweep/B"));  // the steps after stay undone
    EXPECT_EQ(h.files.OpenFiles(), 0);
    EXPECT_EQ(h.files.OpenSearches(), 0);
  }
}

TEST(SweepErrorTest, FullLogAtAPlainAppendBreaksTheRunOff) {
  // Capacity for lines 1 to 5 and the duplicate's lines, not for line 11.
  SweepHarness h;
  MakePairs(h);
  h.button.Click();
  const size_t whole_run = h.log.Bytes();
  const size_t last_line = h.log.Lines().back().size() + 2;

  SweepHarness full;
  MakePairs(full);
  full.log.SetCapacity(whole_run - last_line);
  try {
    full.button.Click();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(ToUtf8ForDisplay(e.Message()), "行を挿入できません");
  }
  ExpectBrokenOff(full);
  // Everything before line 11 happened: both duplicates are gone and the
  // views were refreshed; the gauge stands at its maximum.
  EXPECT_FALSE(full.HostExists('c', "sweep/A"));
  EXPECT_FALSE(full.HostExists('c', "sweep/B"));
  EXPECT_EQ(full.gauge.Progress(), 2);
  // The stop request's own line fails the same way.
  EXPECT_THROW(full.button.Click(), Error);
  EXPECT_EQ(full.run.StopFlag(), 1);
}

TEST(SweepErrorTest, FullLogAtAGuardedAppendEmptiesItAndTheRunGoesOn) {
  SweepHarness h;
  MakePairs(h);
  h.button.Click();
  const size_t opening = [&] {
    size_t bytes = 0;
    for (int i = 0; i < 5; ++i) bytes += h.log.Lines()[i].size() + 2;
    return bytes;
  }();

  SweepHarness full;
  MakePairs(full);
  full.log.SetCapacity(opening + 10);  // the first pair line does not fit
  full.button.Click();
  EXPECT_GE(full.log.Emptyings(), 1);
  EXPECT_FALSE(full.HostExists('c', "sweep/A"));
  EXPECT_FALSE(full.HostExists('c', "sweep/B"));
  EXPECT_EQ(ToUtf8ForDisplay(full.log.Lines().back()), "終了しました");
  EXPECT_EQ(full.button.Caption(), StartCaption());
}

TEST(SweepErrorTest, ViewThatCannotMoveDuringPruningBreaksTheRunOff) {
  SweepHarness h;
  h.drives.WriteFile('c', "ref/A", "x");
  h.drives.WriteFile('c', "sweep/A", "x");
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.options.Set(RunOption::kRemoveEmptyFolders, true);
  // c:\sweep is about to go and view2 shows it: its move to c:\ fails.
  h.files.FailOn(FileOp::kChDir, "c:\\", dos::kNotReady);
  EXPECT_THROW(h.button.Click(), IOError);
  ExpectBrokenOff(h);
  EXPECT_FALSE(h.HostExists('c', "sweep/A"));
  EXPECT_TRUE(h.HostExists('c', "sweep"));
  EXPECT_EQ(h.view2.CurrentFolder(), "c:\\sweep");
}

}  // namespace
}  // namespace dupereap
