// The focused button and check box show it, as a desktop user expects.
#include <QImage>
#include <QListWidget>
#include <QWidget>

#include "app/window/form1_fixture.h"

namespace dupereap::testing {
namespace {

QImage Look(vcl::TWinControl& control) {
  QApplication::processEvents();
  return control.Widget()->grab().toImage();
}

TEST_F(Form1Test, FocusedButtonAndCheckBoxShowAFocusFrame) {
  Start();
  Show();
  for (vcl::TWinControl* control :
       std::vector<vcl::TWinControl*>{&form->Button1, &form->cbForce}) {
    control->Widget()->setFocus(Qt::OtherFocusReason);
    const QImage focused = Look(*control);
    form->Edit1.Widget()->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = Look(*control);
    EXPECT_NE(focused, unfocused) << control->Widget()->metaObject()->className();
  }
}

}  // namespace
}  // namespace dupereap::testing

namespace dupereap::testing {
namespace {

// The folder list marks its current line while it has the focus, and only
// that line: the rest of the list looks the same with the focus elsewhere.
TEST_F(Form1Test, FocusedFolderListMarksItsCurrentLine) {
  drives.MakeFolder('c', "A");
  drives.MakeFolder('c', "B");
  Start();
  Show();
  for (vcl::TDirectoryListBox* list :
       {&form->DirectoryListBox1, &form->DirectoryListBox2}) {
    list->SetItemIndex(1);  // a line that is not the list's folder
    auto* view = static_cast<QListWidget*>(list->Widget());
    const QRect current = view->visualItemRect(view->currentItem())
                              .translated(view->viewport()->pos());
    list->SetFocus();
    const QImage focused = Look(*list);
    form->Edit1.Widget()->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = Look(*list);
    if (::testing::Test::HasFailure()) return;
    int marked = 0, elsewhere = 0;
    for (int y = 0; y < focused.height(); ++y) {
      for (int x = 0; x < focused.width(); ++x) {
        if (focused.pixel(x, y) == unfocused.pixel(x, y)) continue;
        ++(current.contains(x, y) ? marked : elsewhere);
      }
    }
    // The dotted frame: every other pixel of the line's edge.
    EXPECT_GE(marked, current.width()) << list->CurrentFolder();
    EXPECT_EQ(elsewhere, 0);
  }
}

}  // namespace
}  // namespace dupereap::testing
