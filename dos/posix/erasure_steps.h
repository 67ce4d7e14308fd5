// The steps of a checked erasure (dos/posix/host_erasure.h), from the move
// aside to the unlink or the move back, marked so that a program asked to
// end (a second stop signal) ends only between two erasures: ended in the
// middle, it would leave the file under its temporary name.
//
// Nothing here locks or allocates: the end is asked from signal handlers,
// on whichever thread the signal lands, the main one too while it is itself
// between the steps.
#pragma once

namespace dupereap {

// What ends the program, handed the reason it was given; it must not
// return, and must be async-signal-safe (it may run inside a handler).
using ProgramEnd = void (*)(int reason);

// Marks, for its lifetime, one erasure between its steps. Made once the
// end is asked, it ends the program at once instead: the erasure has not
// begun.
class ErasureSteps {
 public:
  ErasureSteps();
  ~ErasureSteps();
  ErasureSteps(const ErasureSteps&) = delete;
  ErasureSteps& operator=(const ErasureSteps&) = delete;
};

// Asks that the program end through `end(reason)` once no erasure is
// between its steps: here and now when none is, or else as the last one
// leaves them. Only the first ask counts; a later one returns. Lock-free
// and async-signal-safe.
void EndOutsideErasureSteps(ProgramEnd end, int reason);

}  // namespace dupereap
