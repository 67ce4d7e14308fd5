// The focused button and check box show it, as a desktop user expects.
#include <QImage>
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
