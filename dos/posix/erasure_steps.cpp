#include "dos/posix/erasure_steps.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace dupereap {

namespace {

// The number of erasures between their steps, and the end asked: one word,
// so that an erasure entering and the end being asked cannot cross.
constexpr uint32_t kEndAsked = 0x80000000u;
std::atomic<uint32_t> state{0};
std::atomic<bool> end_claimed{false};
std::atomic<ProgramEnd> asked_end{nullptr};
std::atomic<int> asked_reason{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<ProgramEnd>::is_always_lock_free);

[[noreturn]] void EndNow() {
  asked_end.load()(asked_reason.load());
  std::abort();  // an end that returned: still no erasure may go on
}

}  // namespace

ErasureSteps::ErasureSteps() {
  uint32_t s = state.load();
  do {
    if ((s & kEndAsked) != 0) EndNow();
  } while (!state.compare_exchange_weak(s, s + 1));
}

ErasureSteps::~ErasureSteps() {
  // The last erasure out ends the program, if the end was asked meanwhile.
  if (state.fetch_sub(1) - 1 == kEndAsked) EndNow();
}

void EndOutsideErasureSteps(ProgramEnd end, int reason) {
  if (end_claimed.exchange(true)) return;
  // Both set before the mark that lets anyone else run the end.
  asked_reason.store(reason);
  asked_end.store(end);
  if (state.fetch_or(kEndAsked) == 0) EndNow();
}

}  // namespace dupereap
