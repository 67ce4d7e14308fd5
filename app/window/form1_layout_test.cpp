// What the user sees of the layout rules, the log's scroll bar and the
// minimum size.
#include "app/window/form1_fixture.h"

namespace dupereap::testing {
namespace {

struct LayoutCase {
  int asked_width, asked_height;  // outer size asked for
  int width, height;              // outer size it gets
  int button_left;
  int panel_top, panel_height, memo_height;
  int box_width, box2_left, side_width;
};

class LayoutTest : public Form1Test,
                   public ::testing::WithParamInterface<LayoutCase> {};

void ExpectLayout(const TForm1& f, const LayoutCase& c) {
  EXPECT_EQ(f.Width(), c.width);
  EXPECT_EQ(f.Height(), c.height);
  EXPECT_EQ(f.Button1.Left(), c.button_left);
  EXPECT_EQ(f.Button1.Top(), 200);
  EXPECT_EQ(f.Button1.Width(), 89);
  EXPECT_EQ(f.Panel1.Top(), c.panel_top);
  EXPECT_EQ(f.Panel1.Height(), c.panel_height);
  EXPECT_EQ(f.Memo1.Height(), c.memo_height);
  EXPECT_EQ(f.Gauge1.Height(), 25);
  EXPECT_EQ(f.Gauge1.Top(), c.memo_height + 1);
  EXPECT_EQ(f.GroupBox1.Left(), 8);
  EXPECT_EQ(f.GroupBox1.Width(), c.box_width);
  EXPECT_EQ(f.GroupBox2.Left(), c.box2_left);
  EXPECT_EQ(f.GroupBox2.Width(), c.box_width);
  for (const vcl::TControl* side :
       {static_cast<const vcl::TControl*>(&f.DriveComboBox1),
        static_cast<const vcl::TControl*>(&f.DirectoryListBox1),
        static_cast<const vcl::TControl*>(&f.Edit1),
        static_cast<const vcl::TControl*>(&f.DriveComboBox2),
        static_cast<const vcl::TControl*>(&f.DirectoryListBox2),
        static_cast<const vcl::TControl*>(&f.Edit2)}) {
    EXPECT_EQ(side->Left(), 8);
    EXPECT_EQ(side->Width(), c.side_width);
  }
  // Never touched by the rules.
  EXPECT_EQ(f.cbForce.Width(), 201);
  EXPECT_EQ(f.cbRmDir.Width(), 209);
  EXPECT_EQ(f.CheckBox2.Width(), 153);
  EXPECT_EQ(f.CheckBox3.Width(), 153);
  EXPECT_EQ(f.GroupBox1.Height(), 193);
  EXPECT_EQ(f.DirectoryListBox2.Top(), 40);
}

// The first size event runs before the window is ever shown: the values at
// the designed size are the ones the user first sees.
TEST_F(Form1Test, FirstSizeEventLaysOutTheDesignedSizeBeforeShowing) {
  Start();
  EXPECT_FALSE(form->Widget()->isVisible());
  ExpectLayout(*form, {386, 448, 386, 448, 281, 240, 184, 157, 178, 194, 162});
  EXPECT_EQ(form->ClientWidth(), 378);
  EXPECT_EQ(form->ClientHeight(), 424);
}

TEST_P(LayoutTest, SizeEventsApplyTheRules) {
  Start();
  Show();
  const LayoutCase c = GetParam();
  form->SetBounds(form->Left(), form->Top(), c.asked_width, c.asked_height);
  ExpectLayout(*form, c);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutTest,
    ::testing::Values(
        // The minimum: the memo keeps 29 pixels above the gauge.
        LayoutCase{360, 320, 360, 320, 255, 240, 56, 29, 165, 181, 149},
        // Dragged below the minimum: clamped to 360 x 320.
        LayoutCase{200, 100, 360, 320, 255, 240, 56, 29, 165, 181, 149},
        // One pixel more than designed: only the right margin grows.
        LayoutCase{387, 448, 387, 448, 282, 240, 184, 157, 178, 194, 162},
        // Larger: only the panel's height and the widths change.
        LayoutCase{640, 600, 640, 600, 535, 240, 336, 309, 305, 321, 289}));

TEST_F(Form1Test, ShownWindowIsCentredWithTheFocusOnButton1) {
  Start();
  Show();
  const QRect screen = QApplication::primaryScreen()->geometry();
  EXPECT_EQ(form->Left(), (screen.width() - 386) / 2);
  EXPECT_EQ(form->Top(), (screen.height() - 448) / 2);
  EXPECT_TRUE(form->Button1.Focused());
}

// The bar shows once the line count reaches client height div font height.
TEST_F(Form1Test, LogScrollBarShowsAtTheQuotientAndNotOneBelow) {
  Start();
  Show();
  vcl::TMemo& memo = form->Memo1;
  ASSERT_EQ(memo.FontHeight(), -13);
  const int quotient = memo.ClientHeight() / 13;
  ASSERT_GT(quotient, 1);
  EXPECT_FALSE(memo.VerticalScrollBarShown());  // the empty log
  for (int i = 0; i < quotient - 1; ++i) memo.PlainAppend("line");
  EXPECT_FALSE(memo.VerticalScrollBarShown());
  memo.PlainAppend("line");
  EXPECT_TRUE(memo.VerticalScrollBarShown());
  // Growing the window raises the quotient above the count: hidden again at
  // the size event.
  form->SetBounds(form->Left(), form->Top(), 386, 600);
  EXPECT_FALSE(memo.VerticalScrollBarShown());
}

}  // namespace
}  // namespace dupereap::testing
