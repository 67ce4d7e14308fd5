#include "dos/posix/erasure_steps.h"

#include <atomic>
#include <cstdlib>

namespace dupereap {

namespace {

ErasureStepsCount count;
std::atomic<bool> end_claimed{false};
std::atomic<ProgramEnd> asked_end{nullptr};
std::atomic<int> asked_reason{0};
static_assert(std::atomic<ProgramEnd>::is_always_lock_free);

[[noreturn]] void EndNow() {
  asked_end.load()(asked_reason.load());
  std::abort();  // an end that returned: still no erasure may go on
}

}  // namespace

ErasureStepsCount& PosixErasureStepsHost::Count() { return count; }

// The erasure has not begun.
void PosixErasureStepsHost::MetClosed() { EndNow(); }

void PosixErasureStepsHost::LastOut() { EndNow(); }

void EndOutsideErasureSteps(ProgramEnd end, int reason) {
  if (end_claimed.exchange(true)) return;
  // Both set before the mark that lets anyone else run the end.
  asked_reason.store(reason);
  asked_end.store(end);
  if (count.Close()) EndNow();
}

}  // namespace dupereap
