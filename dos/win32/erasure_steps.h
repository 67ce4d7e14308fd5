// The steps of the checked erasure (dos/win32/erasure.h), from the open
// for deletion to the handle's close, marked so that a program asked to end
// (a console's close, a second Ctrl-C) ends only between two erasures: the
// deletion mark set on the handle is not taken back by the program's death,
// the system's close of the handle then deletes the file, whether or not
// the last look at the kept file would have refused.
//
// The console's handlers run on a thread of their own, which may wait.
#pragma once

#include <windows.h>

namespace dupereap::win32 {

// Marks, for its lifetime, one erasure between its steps. Made once the
// steps are closed, it waits for the program's end: the erasure has not
// begun.
class ErasureSteps {
 public:
  ErasureSteps();
  ~ErasureSteps();
  ErasureSteps(const ErasureSteps&) = delete;
  ErasureSteps& operator=(const ErasureSteps&) = delete;
};

// Lets no erasure begin its steps from now on, and waits up to `timeout_ms`
// for those between their steps to leave them. True when none is left.
bool CloseErasureSteps(DWORD timeout_ms);

}  // namespace dupereap::win32
