/*
 * Forwards an erasure's system calls unchanged, leaving result and errno to the caller, through a
 * constant table; a writable copy of it can have entries exchanged while the real calls stay
 * reachable.
 */
#include "dos/posix/host_erasure_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace dupereap {

// Lambdas rather than the functions' addresses: a C library may declare
// some of them inline (fortified, or variadic as openat is).
const HostErasureCalls kRealHostErasureCalls = {
    [](int from_dir, const char* from, int to_dir, const char* to,
       unsigned flags) {
      return ::renameat2(from_dir, from, to_dir, to, flags);
    },
    [](int from_dir, const char* from, int to_dir, const char* to) {
      return ::renameat(from_dir, from, to_dir, to);
    },
    [](int dir, const char* name, struct stat* st, int flags) {
      return ::fstatat(dir, name, st, flags);
    },
    [](int dir, const char* name, int flags, unsigned mask, struct ::statx* x) {
      return ::statx(dir, name, flags, mask, x);
    },
    [](int dir, const char* name, int flags) {
      // No mode is passed on, so `flags` must hold neither O_CREAT nor O_TMPFILE, which would make
      // openat read one.
      return ::openat(dir, name, flags);
    },
    [](int fd) { return ::close(fd); },
    [](int dir, const char* name, int flags) {
      // Entries are matched by position, and this one has the same signature as openat's:
      // exchanging the two would still compile.
      return ::unlinkat(dir, name, flags);
    },
    [](const char* path, struct ::statfs* fs) { return ::statfs(path, fs); },
    [](int fd, struct ::statfs* fs) { return ::fstatfs(fd, fs); },
    [](int dir, const char* name, mode_t mode) {
      return ::mkdirat(dir, name, mode);
    },
};

namespace host_erasure_internal {
// Defined after the table it copies, as initialization within one source file follows the order of
// definition.
HostErasureCalls calls_in_use = kRealHostErasureCalls;
}  // namespace host_erasure_internal

}  // namespace dupereap
