#include "app/window/window_run_ports.h"

#include "app/window/form1.h"
#include "platform/vcl/application.h"

namespace dupereap {

void WindowRunPorts::SetCaption(const std::string& sjis_caption) {
  form_.Button1.SetCaption(sjis_caption);
}

void WindowRunPorts::SetClickHandler(ClickHandler handler) {
  form_.Button1.OnClick =
      handler == ClickHandler::kStart
          ? vcl::TNotifyEvent::Of(&form_, &TForm1::Button1Click)
          : vcl::TNotifyEvent::Of(&form_, &TForm1::Button1Click2);
}

bool WindowRunPorts::IsChecked(RunOption option) const {
  switch (option) {
    case RunOption::kReferenceSubfolders:
      return form_.CheckBox2.Checked();
    case RunOption::kSweepSubfolders:
      return form_.CheckBox3.Checked();
    case RunOption::kForce:
      return form_.cbForce.Checked();
    case RunOption::kRemoveEmptyFolders:
      return form_.cbRmDir.Checked();
  }
  return false;
}

void WindowRunPorts::Yield() { vcl::Application->ProcessMessages(); }

}  // namespace dupereap
