// A mount table of the test process's own, where the system allows it (as
// root, on Linux): from then on mounts and unmounts made by other programs
// (other tests run at the same time, say) no longer reach it. Views kept by
// change notices are all forgotten when the mount table changes, as they
// must be; a test that counts how often folders are read, or that has no
// descriptor to spare for a read again, wants none of that noise. Call it
// before any file services are made (they read the table when made).
// Elsewhere it does nothing, and such a test copes (retries, or skips).
#pragma once

#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace dupereap::testing {

inline void TakePrivateMountTable() {
#if defined(__linux__)
  if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0) {
    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  }
#endif
}

}  // namespace dupereap::testing
