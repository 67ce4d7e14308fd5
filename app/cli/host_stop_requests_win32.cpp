// The stop requests of a Windows console: Ctrl-C, Ctrl-Break and the
// console's close, logoff and shutdown events ask the run to stop; a second
// Ctrl-C ends the program, once no erasure is between its steps.
#include <windows.h>

#include <atomic>

#include "app/cli/host_stop_requests.h"
#include "dos/win32/erasure_steps.h"

namespace dupereap::cli {

namespace {

// Set by the handler, on the console's own thread: a lock-free atomic.
std::atomic<bool> interrupt_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<int> interrupts_seen{0};

// The system ends the program when the handler of a close, logoff or
// shutdown event returns, or some 5 seconds after the event: the run has
// the first part of that to stop and tell its end (the program's exit then
// ends the handler too), the rest is for an erasure between its steps.
constexpr DWORD kStopGraceMs = 3000;
constexpr DWORD kStepsGraceMs = 1000;

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (interrupts_seen.fetch_add(1) == 0) {
        interrupt_pending = true;
        return TRUE;
      }
      // The second Ctrl-C takes the default way, the program's end, once
      // no erasure is between its steps.
      win32::CloseErasureSteps(INFINITE);
      return FALSE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      interrupts_seen.fetch_add(1);
      interrupt_pending = true;
      Sleep(kStopGraceMs);
      win32::CloseErasureSteps(kStepsGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallInterruptHandler() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool StopRequested() { return interrupts_seen.load() > 0; }

int StoppedStatus() { return 130; }

bool TakeInterrupt() { return interrupt_pending.exchange(false); }

}  // namespace dupereap::cli
