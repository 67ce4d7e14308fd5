// The mark of an erasure between its steps, the rule both hosts follow so
// that a program asked to end ends only between two erasures: one ended in
// the middle would leave the file under its temporary name (POSIX) or
// deleted by the system's close of a handle whose last look would have
// refused (Windows). Each host supplies only what is done when an erasure
// meets the closed steps and when the last one leaves them
// (dos/posix/erasure_steps.h, dos/win32/erasure_steps.h).
//
// Nothing here locks or allocates: POSIX closes the steps from a signal
// handler, on whichever thread the signal lands.
#pragma once

#include <atomic>
#include <cstdint>

namespace dupereap {

// The number of erasures between their steps and whether the steps are
// closed: one word, so that an erasure entering and the closing cannot
// cross.
class ErasureStepsCount {
 public:
  // Counts one erasure in; false, counting none, once the steps are closed.
  bool TryEnter() {
    uint32_t s = state_.load();
    do {
      if ((s & kClosed) != 0) return false;
    } while (!state_.compare_exchange_weak(s, s + 1));
    return true;
  }
  // Counts one out; true when it was the last one out of closed steps.
  bool Leave() { return state_.fetch_sub(1) - 1 == kClosed; }
  // Closes the steps to every erasure from now on; true when none was in.
  bool Close() { return (state_.fetch_or(kClosed) & ~kClosed) == 0; }
  // Whether the steps are closed and none is in them.
  bool ClosedAndEmpty() const { return state_.load() == kClosed; }

 private:
  static constexpr uint32_t kClosed = 0x80000000u;
  std::atomic<uint32_t> state_{0};
  static_assert(std::atomic<uint32_t>::is_always_lock_free);
};

// Marks, for its lifetime, one erasure between its steps. `Host` supplies
// Count(), the host's one count; MetClosed(), done instead of the erasure
// when the steps are closed (it returns only to have the entry tried
// again); and LastOut(), done by the last erasure out of closed steps.
template <typename Host>
class ErasureStepsMark {
 public:
  ErasureStepsMark() {
    while (!Host::Count().TryEnter()) Host::MetClosed();
  }
  ~ErasureStepsMark() {
    if (Host::Count().Leave()) Host::LastOut();
  }
  ErasureStepsMark(const ErasureStepsMark&) = delete;
  ErasureStepsMark& operator=(const ErasureStepsMark&) = delete;
};

}  // namespace dupereap
