// The stop requests of a POSIX system: SIGINT (Ctrl-C), SIGTERM and SIGHUP
// (a closed terminal) ask the run to stop; a second one, or SIGQUIT, ends
// the program as the signal's default action would, once no erasure is
// between its steps.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "app/cli/host_stop_requests.h"
#include "dos/posix/erasure_steps.h"

namespace dupereap::cli {

namespace {

// Set by the signal handler, on whichever thread the signal lands: a
// lock-free atomic.
std::atomic<bool> interrupt_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The first stop signal taken (SIGINT, SIGTERM or SIGHUP), or 0.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// SIGQUIT (Ctrl-\) is never a stop request, only the program's end.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ends the program by `signal` itself, as the signal's default action: a
// shell sees the program killed by it. Async-signal-safe.
[[noreturn]] void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: each one's default action ends
}

// Runs on whichever thread the signal lands: atomics only.
extern "C" void OnStopSignal(int signal) {
  const int saved_errno = errno;
  int none = 0;
  if (signal != SIGQUIT && stop_signal.compare_exchange_strong(none, signal)) {
    interrupt_pending = true;
  } else {
    // The second signal ends the program, at once unless an erasure is
    // between its steps: then as that erasure leaves them.
    EndOutsideErasureSteps(EndBySignal, signal);
  }
  errno = saved_errno;
}

}  // namespace

void InstallInterruptHandler() {
  for (const int signal : kStopSignals) {
    struct sigaction action {};
    // A signal the tool was started with ignored (nohup, a shell's
    // background job) stays ignored.
    if (sigaction(signal, nullptr, &action) == 0 &&
        action.sa_handler == SIG_IGN) {
      continue;
    }
    action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

bool StopRequested() { return stop_signal.load() != 0; }

int StoppedStatus() {
  const int signal = stop_signal.load();
  return 128 + (signal != 0 ? signal : SIGINT);
}

bool TakeInterrupt() { return interrupt_pending.exchange(false); }

}  // namespace dupereap::cli
