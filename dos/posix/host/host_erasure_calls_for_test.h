// For tests only: swaps entries of the checked erasure's table of system
// calls (dos/posix/host/host_erasure_calls.h) for the lifetime of one scope,
// and puts the whole table back at its end. Process-wide: made only while no
// other thread of the test erases.
#pragma once

#include "dos/posix/host/host_erasure_calls.h"

namespace dupereap::testing {

class ScopedHostErasureCalls {
 public:
  ScopedHostErasureCalls() : saved_(host_erasure_internal::calls_in_use) {}
  ~ScopedHostErasureCalls() { host_erasure_internal::calls_in_use = saved_; }
  ScopedHostErasureCalls(const ScopedHostErasureCalls&) = delete;
  ScopedHostErasureCalls& operator=(const ScopedHostErasureCalls&) = delete;

  // The table to swap entries of; kRealHostErasureCalls has the real ones.
  HostErasureCalls& Calls() { return host_erasure_internal::calls_in_use; }

 private:
  const HostErasureCalls saved_;
};

}  // namespace dupereap::testing
