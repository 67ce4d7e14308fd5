// The steps of the checked erasure (dos/win32/erasure.h), from the open
// for deletion to the handle's close, marked (dos/erasure_steps.h) so that
// a program asked to end (a console's close, a second Ctrl-C) ends only
// between two erasures: the deletion mark set on the handle is not taken
// back by the program's death, the system's close of the handle then
// deletes the file, whether or not the last look at the kept file would
// have refused. Here the thread that closes the steps waits for those in
// them and then ends the program itself; an erasure that meets them closed
// waits for that end, not begun.
//
// The console's handlers run on a thread of their own, which may wait.
#pragma once

#include <windows.h>

#include "dos/erasure_steps.h"

namespace dupereap::win32 {

// What the mark does on Windows: a wait, and nothing as the last one leaves.
struct Win32ErasureStepsHost {
  static ErasureStepsCount& Count();
  static void MetClosed();
  static void LastOut() {}
};

// Marks, for its lifetime, one erasure between its steps.
using ErasureSteps = ErasureStepsMark<Win32ErasureStepsHost>;

// Lets no erasure begin its steps from now on, and waits up to `timeout_ms`
// for those between their steps to leave them. True when none is left.
bool CloseErasureSteps(DWORD timeout_ms);

}  // namespace dupereap::win32
