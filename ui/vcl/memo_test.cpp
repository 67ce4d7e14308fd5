#include "ui/vcl/memo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "text/cp932.h"
#include "dos/dos_error.h"
#include "ui/vcl/application.h"
#include "ui/vcl/form.h"
#include "ui/vcl/qt_text.h"

namespace dupereap::vcl {
namespace {

// Counts the pane's change events.
struct ChangeCounter : TObject {
  int changes = 0;
  void Changed(TObject*) { ++changes; }
};

class MemoTest : public ::testing::Test {
 protected:
  MemoTest() : memo(&form) {
    memo.SetBounds(0, 0, 200, 100);
    memo.OnChange = TNotifyEvent::Of(&counter, &ChangeCounter::Changed);
  }
  // The pane takes `lines` lines of `bytes` bytes each (CR LF included in
  // its count), and no more.
  void FitExactly(int lines, size_t bytes) {
    memo.SetCapacity(lines * (bytes + 2));
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int64_t i = 0; i < memo.LineCount(); ++i) out.push_back(memo.Line(i));
    return out;
  }

  ChangeCounter counter;
  TForm form;
  TMemo memo;
};

const std::string kLine = Sjis("c:\\work\\表.TXTを削除しました");

TEST_F(MemoTest, PlainAppendIntoAFullPaneRaisesAndKeepsTheLog) {
  FitExactly(2, kLine.size());
  memo.PlainAppend(kLine);
  memo.PlainAppend(kLine);
  try {
    memo.PlainAppend("x");
    FAIL() << "a full pane took a line";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), Sjis("行を挿入できません"));
  }
  EXPECT_EQ(Lines(), (std::vector<std::string>{kLine, kLine}));
  EXPECT_EQ(counter.changes, 2);
}

TEST_F(MemoTest, GuardedAppendIntoAFullPaneEmptiesItAndStartsAnew) {
  FitExactly(2, kLine.size());
  memo.GuardedAppend(kLine);
  memo.GuardedAppend(kLine);
  memo.GuardedAppend(Sjis("終了しました"));  // refused: the log is emptied
  EXPECT_EQ(memo.LineCount(), 0);
  EXPECT_EQ(memo.TextBytes(), 0u);
  memo.GuardedAppend(kLine);
  EXPECT_EQ(Lines(), std::vector<std::string>{kLine});
}

// The default is far above what a large run writes (tens of megabytes).
TEST_F(MemoTest, DefaultCapacityHoldsTheLogOfALargeRun) {
  const std::string line(255, 'a');
  for (int i = 0; i < 20000; ++i) memo.PlainAppend(line);  // ~5 MB
  EXPECT_EQ(memo.LineCount(), 20000);
  EXPECT_GE(memo.Capacity(), size_t{32} << 20);
}

// The lines reach the edit in batches; what they leave in it must be what
// one appendPlainText per line leaves, down to the odd lines: empty ones
// into an empty document (which add no line), a line ending in a carriage
// return (which a line feed after it would join).
struct BatchCase {
  const char* name;
  std::vector<std::string> lines;
};

class MemoBatchTest : public MemoTest,
                      public ::testing::WithParamInterface<BatchCase> {};

TEST_P(MemoBatchTest, BatchLeavesWhatOneAppendPerLineLeaves) {
  form.Show();
  QPlainTextEdit one_by_one;
  for (const std::string& line : GetParam().lines) {
    one_by_one.appendPlainText(ToQt(line));
  }
  Application->Guard([&] {
    for (const std::string& line : GetParam().lines) memo.PlainAppend(line);
  });
  const auto* edit = static_cast<const QPlainTextEdit*>(memo.Widget());
  EXPECT_EQ(edit->toPlainText(), one_by_one.toPlainText());
  EXPECT_EQ(edit->blockCount(), one_by_one.blockCount());
  EXPECT_EQ(memo.LineCount(), static_cast<int64_t>(GetParam().lines.size()));
  for (int64_t i = 0; i < memo.LineCount(); ++i) {
    EXPECT_EQ(memo.Line(i),
              FromQt(one_by_one.document()
                         ->findBlockByNumber(static_cast<int>(i))
                         .text()))
        << "line " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MemoBatchTest,
    ::testing::Values(
        BatchCase{"Plain", {kLine, Sjis("終了しました"), "x"}},
        BatchCase{"EmptyFirst", {"", "", "a", "", "b"}},
        BatchCase{"OnlyEmpty", {"", ""}},
        BatchCase{"CarriageReturns", {"a\r", "b", "\r", "\nc"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines appended during a handler are in the edit once it returns to the
// loop, the view at the bottom: the end of a run shows its last lines.
TEST_F(MemoTest, HandlerLeavesEveryLineInTheEditAndTheViewAtTheBottom) {
  form.Show();
  Application->Guard([&] {
    for (int i = 0; i < 200; ++i) memo.PlainAppend(std::to_string(i));
  });
  const auto* edit = static_cast<const QPlainTextEdit*>(memo.Widget());
  ASSERT_EQ(edit->blockCount(), 200);
  EXPECT_EQ(edit->document()->lastBlock().text(), QStringLiteral("199"));
  EXPECT_GT(edit->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(edit->verticalScrollBar()->value(),
            edit->verticalScrollBar()->maximum());
}

// Outside any handler the lines go in from the message loop.
TEST_F(MemoTest, LinesAppendedOutsideAHandlerReachTheEditFromTheLoop) {
  form.Show();
  memo.PlainAppend("a");
  memo.PlainAppend("b");
  const auto* edit = static_cast<const QPlainTextEdit*>(memo.Widget());
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit->blockCount() == 2; }));
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("a\nb"));
}

// What the user does in the pane acts on every line appended, those not yet
// drawn included: select all and copy take the whole log.
TEST_F(MemoTest, SelectAllInThePaneTakesLinesNotYetDrawn) {
  form.Show();
  memo.PlainAppend("first");
  memo.PlainAppend("last");
  auto* edit = static_cast<QPlainTextEdit*>(memo.Widget());
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit->textCursor().selectedText(),
            QStringLiteral("first") + QChar(QChar::ParagraphSeparator) +
                QStringLiteral("last"));
}

// Emptied with lines still waiting: none of them comes back.
TEST_F(MemoTest, ClearDropsTheLinesNotYetDrawn) {
  form.Show();
  Application->Guard([&] {
    memo.PlainAppend("gone");
    memo.Clear();
    memo.PlainAppend("kept");
  });
  const auto* edit = static_cast<const QPlainTextEdit*>(memo.Widget());
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("kept"));
  EXPECT_EQ(memo.LineCount(), 1);
  EXPECT_EQ(memo.TextBytes(), 6u);
}

}  // namespace
}  // namespace dupereap::vcl
