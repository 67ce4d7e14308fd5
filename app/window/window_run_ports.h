// The operations the sweep run needs of the window, supplied by Form1's
// controls: Button1 as the start/stop button, the check boxes as options,
// and the application's process-messages as the yield.
#pragma once

#include "engine/run_ports.h"

namespace dupereap {

class TForm1;

class WindowRunPorts : public StartStopButton,
                       public RunOptions,
                       public Yielder {
 public:
  explicit WindowRunPorts(TForm1& form) : form_(form) {}

  void SetCaption(const std::string& sjis_caption) override;
  // kStart makes Button1's click run Button1Click, kStop Button1Click2.
  void SetClickHandler(ClickHandler handler) override;
  bool IsChecked(RunOption option) const override;
  void Yield() override;

 private:
  TForm1& form_;
};

}  // namespace dupereap
