#include "dos/posix/host/host_erasure_calls.h"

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
      return ::openat(dir, name, flags);
    },
    [](int dir, const char* name, int flags, mode_t mode) {
      return ::openat(dir, name, flags, mode);
    },
    [](int fd) { return ::close(fd); },
    [](int dir, const char* name, int flags) {
      return ::unlinkat(dir, name, flags);
    },
    [](const char* path, struct ::statfs* fs) { return ::statfs(path, fs); },
    [](int fd, struct ::statfs* fs) { return ::fstatfs(fd, fs); },
    [](int dir, const char* name, mode_t mode) {
      return ::mkdirat(dir, name, mode);
    },
    [](int dir, const char* name, mode_t mode, int flags) {
      return ::fchmodat(dir, name, mode, flags);
    },
    [](int dir, const char* name, char* buffer, size_t size) {
      return ::readlinkat(dir, name, buffer, size);
    },
    [](int fd, const void* data, size_t size) {
      return ::write(fd, data, size);
    },
};

namespace host_erasure_internal {
HostErasureCalls calls_in_use = kRealHostErasureCalls;
}  // namespace host_erasure_internal

}  // namespace dupereap
