// A run long enough that the window processes its messages only at some of
// the yields and draws the log in batches: what the user sees at its end,
// and a stop click that waits in the message queue.
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>
#include <filesystem>

#include "app/window/form1_fixture.h"
#include "text/cp932.h"
#include "ui/vcl/qt_text.h"

namespace dupereap::testing {
namespace {

constexpr int kPairs = 40;

// c:\REF\Fnn.TXT and c:\SWEEP\Fnn.TXT hold the same bytes, each pair its own.
class LongRunTest : public Form1Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kPairs; ++i) {
      const std::string name = "F" + std::to_string(10 + i) + ".TXT";
      const std::string bytes = "pair " + std::to_string(i) +
                                std::string(100 + i, '*');
      drives.WriteFile('c', "REF/" + name, bytes);
      drives.WriteFile('c', "SWEEP/" + name, bytes);
    }
    Start();
    Show();
    form->DirectoryListBox1.MoveTo("c:\\REF");
    form->DirectoryListBox2.MoveTo("c:\\SWEEP");
  }
  int SweepFilesLeft() const {
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             drives.HostPath('c', "SWEEP"))) {
      left += entry.is_regular_file() ? 1 : 0;
    }
    return left;
  }
  static bool IsErasedLine(const std::string& line) {
    const std::string erased = Sjis("を削除しました");
    return line.size() >= erased.size() &&
           line.compare(line.size() - erased.size(), erased.size(), erased) ==
               0;
  }
  const QPlainTextEdit& Edit() const {
    return *static_cast<const QPlainTextEdit*>(form->Memo1.Widget());
  }

  const std::string kEnds = Sjis("終了しました");
  const std::string kStopping = Sjis("処理を中止します");
};

// The pane itself (not the log's counts) holds every line once the run has
// returned, scrolled to its end with the scroll bar shown: the user sees
// the run's last lines, 終了しました at the bottom.
TEST_F(LongRunTest, EndedRunShowsItsLastLinesAtTheBottomOfThePane) {
  Click(form->Button1);
  ASSERT_EQ(SweepFilesLeft(), 0);
  const QPlainTextEdit& edit = Edit();
  EXPECT_EQ(edit.blockCount(), form->Memo1.LineCount());
  EXPECT_EQ(vcl::FromQt(edit.document()->lastBlock().text()), kEnds);
  EXPECT_TRUE(
      IsErasedLine(vcl::FromQt(edit.document()->lastBlock().previous().text())));
  EXPECT_TRUE(form->Memo1.VerticalScrollBarShown());
  EXPECT_TRUE(edit.verticalScrollBar()->isVisible());
  EXPECT_GT(edit.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(edit.verticalScrollBar()->value(),
            edit.verticalScrollBar()->maximum());
  EXPECT_EQ(form->Gauge1.PercentText().toStdString(), "100%");
}

// A click on 中止 that reaches the window as a queued message (as the
// user's does) takes effect at the next yield that processes the messages:
// at most the erasure then in progress completes after it.
TEST_F(LongRunTest, StopClickWaitingInTheQueueStopsTheRunAtALaterYield) {
  int64_t lines_at_click = -1;
  bool slept = false;
  vcl::Application->SetMessageHook([&] {
    if (lines_at_click < 0 && form->Memo1.LineCount() >= 5 + 2 * 3) {
      lines_at_click = form->Memo1.LineCount();
      QMetaObject::invokeMethod(form->Button1.Widget(), "click",
                                Qt::QueuedConnection);
    } else if (lines_at_click >= 0 && !slept) {
      // The next yield is due to process the messages, whatever the
      // machine's speed.
      slept = true;
      QThread::msleep(vcl::TApplication::kLongestYieldIntervalMs + 1);
    }
  });
  Click(form->Button1);
  ASSERT_GE(lines_at_click, 0);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.back(), kEnds);
  const std::vector<std::string> after_click(lines.begin() + lines_at_click,
                                             lines.end());
  EXPECT_NE(std::find(after_click.begin(), after_click.end(), kStopping),
            after_click.end());
  EXPECT_LE(std::count_if(after_click.begin(), after_click.end(), IsErasedLine),
            1);
  EXPECT_GE(SweepFilesLeft(), kPairs - 4);
  EXPECT_EQ(form->Button1.Caption(), Sjis("開始"));
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace dupereap::testing
