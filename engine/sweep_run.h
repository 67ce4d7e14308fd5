// The sweep run: from a press of the start button to "終了しました".
#pragma once

#include <cstdint>

#include "engine/file_inventory.h"
#include "engine/run_ports.h"
#include "platform/file_services.h"
#include "platform/folder_view.h"

namespace dupereap {

// Everything the run reaches of the window and the disk.
struct SweepPorts {
  RunLog& log;
  Gauge& gauge;
  StartStopButton& button;
  RunOptions& options;
  FolderView& reference_view;  // DirectoryListBox1
  FolderView& sweep_view;      // DirectoryListBox2
  Yielder& yielder;
  FileServices& files;
  FileInventory& reference;  // StringGrid1
  FileInventory& sweep;      // StringGrid2
};

class SweepRun {
 public:
  explicit SweepRun(SweepPorts ports);

  // Button1Click: the run. Errors it does not catch leave it (the caller
  // shows them in the error box) and leave the button as it was then. A call
  // that arrives while an earlier run is still in progress (inside one of its
  // yields) does nothing.
  void Button1Click();
  // Button1Click2: the stop request.
  void Button1Click2();

  // True while a Button1Click is on the stack.
  bool InProgress() const { return depth_ > 0; }
  uint8_t StopFlag() const { return stop_flag_; }

 private:
  SweepPorts ports_;
  uint8_t stop_flag_ = 0;
  int depth_ = 0;
};

}  // namespace dupereap
