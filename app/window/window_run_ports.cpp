/*
 * Passes each call of a run straight on to the form's controls or to the application. Nothing is
 * stored or buffered here beyond the reference to the form, so the form must outlive this object
 * and the controls hold the only copy of the run's visible state.
 */
#include "app/window/window_run_ports.h"

#include "app/window/form1.h"
#include "ui/vcl/application.h"

namespace dupereap {

void WindowRunPorts::PlainAppend(const std::string& line) {
  form_.Memo1.PlainAppend(line);
}

void WindowRunPorts::GuardedAppend(const std::string& line) {
  form_.Memo1.GuardedAppend(line);
}

void WindowRunPorts::SetMaxValue(int64_t value) { form_.Gauge1.SetMaxValue(value); }

void WindowRunPorts::SetProgress(int64_t value) { form_.Gauge1.SetProgress(value); }

int64_t WindowRunPorts::MaxValue() const { return form_.Gauge1.MaxValue(); }

void WindowRunPorts::SetCaption(const std::string& sjis_caption) {
  form_.Button1.SetCaption(sjis_caption);
}

void WindowRunPorts::SetClickHandler(ClickHandler handler) {
  // Assigning replaces the previous handler, so one click either starts or stops, never both. Any
  // value other than kStart binds the stop handler.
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
  // Reached only by a value outside the four cases, which then reads as unchecked.
  return false;
}

void WindowRunPorts::Yield() { vcl::Application->Yield(); }

}  // namespace dupereap
