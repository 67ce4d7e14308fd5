// The run as the window's user meets it: Button1's states through real
// clicks, a full log, a close request during a run, the error box.
#include <QTimer>
#include <filesystem>

#include "app/window/form1_fixture.h"
#include "text/cp932.h"

namespace dupereap::testing {
namespace {

// One duplicate: c:\REF\A.TXT and c:\SWEEP\B.TXT hold the same bytes.
class RunTest : public Form1Test {
 protected:
  void SetUp() override {
    drives.WriteFile('c', "REF/A.TXT", "same bytes");
    drives.WriteFile('c', "SWEEP/B.TXT", "same bytes");
    Start();
    Show();
    form->DirectoryListBox1.MoveTo("c:\\REF");
    form->DirectoryListBox2.MoveTo("c:\\SWEEP");
  }
  bool SweepFileExists() const {
    return std::filesystem::exists(drives.HostPath('c', "SWEEP/B.TXT"));
  }
  std::string Caption() const { return form->Button1.Caption(); }

  const std::string kStarts = Sjis("処理を開始します");
  const std::string kReferenceScan = Sjis("比較元ファイル検索中");
  const std::string kReferenceCount = Sjis("比較元1件検索しました");
  const std::string kSweepScan = Sjis("削除対象ファイル検索中");
  const std::string kSweepCount = Sjis("削除対象1件検索しました");
  const std::string kIdentical =
      Sjis("c:\\ref\\A.TXTとc:\\sweep\\B.TXTは同じファイルです");
  const std::string kErased = Sjis("c:\\sweep\\B.TXTを削除しました");
  const std::string kEnds = Sjis("終了しました");
  const std::string kStopping = Sjis("処理を中止します");
};

size_t Bytes(std::initializer_list<std::string> lines) {
  size_t total = 0;
  for (const auto& line : lines) total += line.size() + 2;  // CR LF
  return total;
}

TEST_F(RunTest, CompleteRunErasesTheDuplicateAndGivesTheButtonBack) {
  std::string caption_during_run;
  AtYield([] { return true; }, [&] { caption_during_run = Caption(); });
  Click(form->Button1);
  EXPECT_EQ(caption_during_run, Sjis("中止"));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{kStarts, kReferenceScan, kReferenceCount,
                                      kSweepScan, kSweepCount, kIdentical,
                                      kErased, kEnds}));
  EXPECT_FALSE(SweepFileExists());
  EXPECT_EQ(Caption(), Sjis("開始"));
  EXPECT_EQ(form->Gauge1.PercentText().toStdString(), "100%");
  EXPECT_TRUE(boxes.empty());
}

// A click during the run stops it: the scans complete, no row is handled,
// the run ends normally; the caption stays "中止" until then.
TEST_F(RunTest, ClickDuringTheRunStopsIt) {
  std::string caption_after_stop;
  AtYield([] { return true; },
          [&] {
            Click(form->Button1);
            caption_after_stop = Caption();
          });
  Click(form->Button1);
  EXPECT_EQ(caption_after_stop, Sjis("中止"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            kStarts, kReferenceScan, kStopping, kReferenceCount,
                            kSweepScan, kSweepCount, kEnds}));
  EXPECT_TRUE(SweepFileExists());
  EXPECT_EQ(Caption(), Sjis("開始"));
}

// The reference file vanishes after the scan: the comparison's error ends
// the run in the error box.
TEST_F(RunTest, VanishedReferenceFileBreaksTheRunOffInTheErrorBox) {
  // The file goes between the walk's first yield and its comparison, which
  // a run without workers makes there (a worker may have compared the pair
  // before: the erasure then refuses, and there is no error).
  form->SetJobs(1);
  AtYield([&] { return LogHas(kSweepCount); },
          [&] { std::filesystem::remove(drives.HostPath('c', "REF/A.TXT")); });
  Click(form->Button1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "window_tests");
  EXPECT_EQ(boxes[0].text, Sjis("ファイルが見つかりません。"));
  EXPECT_FALSE(LogHas(kEnds));
  EXPECT_TRUE(SweepFileExists());
  EXPECT_TRUE(form->Widget()->isVisible());  // the program goes on
}

// Broken off, the button still reads "中止" and stops; the click after that
// starts a new run, which ends with "開始".
TEST_F(RunTest, ClicksOnABrokenOffButton) {
  form->SetJobs(1);  // broken off as above
  AtYield([&] { return LogHas(kSweepCount); },
          [&] { std::filesystem::remove(drives.HostPath('c', "REF/A.TXT")); });
  Click(form->Button1);
  vcl::Application->SetMessageHook(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Caption(), Sjis("中止"));

  Click(form->Button1);  // the stop request of the broken-off run
  EXPECT_EQ(LogLines().back(), kStopping);
  EXPECT_EQ(Caption(), Sjis("中止"));

  drives.WriteFile('c', "REF/A.TXT", "same bytes");
  Click(form->Button1);  // a new run
  EXPECT_EQ(LogLines().back(), kEnds);
  EXPECT_EQ(Caption(), Sjis("開始"));
  EXPECT_FALSE(SweepFileExists());
  EXPECT_EQ(boxes.size(), 1u);
}

// The pane cannot take the pair's line (guarded): it is emptied and the run
// goes on, the log starting anew.
#ifndef _WIN32
// Files left by an interrupted erasure (the POSIX erasure's temporary
// names): the window's services put back the one whose name is free,
// silently, and the run erases it as the duplicate it is; the one whose
// name is taken is never listed, compared or erased. No error box.
TEST_F(RunTest, LeftoversOfAnInterruptedErasureAreQuietlyPutBackOrLeft) {
  const std::string put_back = ".dupereap-erasing-0123456789abcdef-C.TXT";
  const std::string taken = ".dupereap-erasing-00000000000000ff-B.TXT";
  drives.WriteFile('c', "SWEEP/" + put_back, "same bytes");
  drives.WriteFile('c', "SWEEP/" + taken, "same bytes");
  Click(form->Button1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                kStarts, kReferenceScan, kReferenceCount, kSweepScan,
                Sjis("削除対象2件検索しました"), kIdentical, kErased,
                Sjis("c:\\ref\\A.TXTとc:\\sweep\\C.TXTは同じファイルです"),
                Sjis("c:\\sweep\\C.TXTを削除しました"), kEnds}));
  EXPECT_FALSE(
      std::filesystem::exists(drives.HostPath('c', "SWEEP/" + put_back)));
  // Not lost: still aside, or put back once the erasure of B.TXT freed its
  // name (the window's lists search the folder again after the run).
  EXPECT_NE(std::filesystem::exists(drives.HostPath('c', "SWEEP/" + taken)),
            std::filesystem::exists(drives.HostPath('c', "SWEEP/B.TXT")));
}
#endif

TEST_F(RunTest, FullLogAtAGuardedAppendRestartsTheLog) {
  form->Memo1.SetCapacity(Bytes({kStarts, kReferenceScan, kReferenceCount,
                                 kSweepScan, kSweepCount, kIdentical}) -
                          1);
  Click(form->Button1);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{kErased, kEnds}));
  EXPECT_FALSE(SweepFileExists());
  EXPECT_EQ(Caption(), Sjis("開始"));
  EXPECT_TRUE(boxes.empty());
}

// The pane cannot take the sweep count (plain): the error box, the log as
// it was, the button left as "中止".
TEST_F(RunTest, FullLogAtAPlainAppendShowsTheErrorBox) {
  form->Memo1.SetCapacity(Bytes({kStarts, kReferenceScan, kReferenceCount,
                                 kSweepScan, kSweepCount}) -
                          1);
  Click(form->Button1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Sjis("行を挿入できません。"));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{kStarts, kReferenceScan, kReferenceCount,
                                      kSweepScan}));
  EXPECT_EQ(Caption(), Sjis("中止"));
  EXPECT_TRUE(SweepFileExists());
}

// Closing during a run: the window stays up and Button1 still stops the
// run; the program ends after the run, with exit code 0.
TEST_F(RunTest, CloseRequestDuringARunTakesEffectAfterIt) {
  bool visible_after_close = false;
  AtYield([] { return true; },
          [&] {
            form->Close();
            visible_after_close = form->Widget()->isVisible();
            Click(form->Button1);
          });
  QTimer watchdog;  // a hung loop fails the test instead of blocking ctest
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "the message loop did not end";
    QApplication::exit(1);
  });
  watchdog.start(60000);
  QTimer::singleShot(0, [&] { Click(form->Button1); });
  const int exit_code = vcl::Application->Run();
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(visible_after_close);
  EXPECT_TRUE(LogHas(kStopping));
  EXPECT_EQ(LogLines().back(), kEnds);
  EXPECT_FALSE(form->Widget()->isVisible());
}

}  // namespace
}  // namespace dupereap::testing
