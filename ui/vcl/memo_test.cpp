#include "ui/vcl/memo.h"

#include <gtest/gtest.h>

#include "text/cp932.h"
#include "dos/dos_error.h"
#include "ui/vcl/form.h"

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

}  // namespace
}  // namespace dupereap::vcl
