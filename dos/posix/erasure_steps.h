// The steps of a checked erasure (dos/posix/host_erasure.h), from the move
// aside to the unlink or the move back, marked (dos/erasure_steps.h) so
// that a program asked to end (a second stop signal) ends only between two
// erasures: ended in the middle, it would leave the file under its
// temporary name. Here the end itself is run by whoever closes the steps
// when none is between them, else by the last erasure to leave them; one
// that meets them closed ends the program at once, not begun.
//
// Nothing here locks or allocates: the end is asked from signal handlers,
// on whichever thread the signal lands, the main one too while it is itself
// between the steps.
#pragma once

#include "dos/erasure_steps.h"

namespace dupereap {

// What ends the program, handed the reason it was given; it must not
// return, and must be async-signal-safe (it may run inside a handler).
using ProgramEnd = void (*)(int reason);

// What the mark does on POSIX: the end, whenever it meets closed steps.
struct PosixErasureStepsHost {
  static ErasureStepsCount& Count();
  [[noreturn]] static void MetClosed();
  [[noreturn]] static void LastOut();
};

// Marks, for its lifetime, one erasure between its steps.
using ErasureSteps = ErasureStepsMark<PosixErasureStepsHost>;

// Asks that the program end through `end(reason)` once no erasure is
// between its steps: here and now when none is, or else as the last one
// leaves them. Only the first ask counts; a later one returns. Lock-free
// and async-signal-safe.
void EndOutsideErasureSteps(ProgramEnd end, int reason);

}  // namespace dupereap
