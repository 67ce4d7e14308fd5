// The operations the sweep run needs of the window, supplied by Form1's
// controls: Memo1 as the log, Gauge1 as the gauge, Button1 as the start/stop
// button, the check boxes as options, and the application's yield.
#pragma once

#include <string>

#include "app/session/run_start_check.h"
#include "engine/run_ports.h"

namespace dupereap {

class TForm1;

class WindowRunPorts : public RunLog,
                       public Gauge,
                       public StartStopButton,
                       public RunOptions,
                       public Yielder {
 public:
  explicit WindowRunPorts(TForm1& form) : form_(form) {}

  void PlainAppend(const std::string& line) override;
  void GuardedAppend(const std::string& line) override;
  void SetMaxValue(int64_t value) override;
  void SetProgress(int64_t value) override;
  int64_t MaxValue() const override;

  void SetCaption(const std::string& sjis_caption) override;
  // kStart makes Button1's click run Button1Click, kStop Button1Click2.
  void SetClickHandler(ClickHandler handler) override;
  bool IsChecked(RunOption option) const override;
  void Yield() override;

 private:
  TForm1& form_;
};

}  // namespace dupereap
