// The run's start/stop button for a terminal, where there is none to show
// or press: the tool starts the run itself (SweepRun::Run) and its stop
// requests reach the run at the yields (console_yielder.h), so the captions
// and the click handlers the run sets have nowhere to go.
#pragma once

#include <string>

#include "engine/run_ports.h"

namespace dupereap::cli {

class ConsoleButton : public StartStopButton {
 public:
  void SetCaption(const std::string&) override {}
  void SetClickHandler(ClickHandler) override {}
};

}  // namespace dupereap::cli
