/*
 * Fills a table of function pointers with thin lambdas over the system calls, then copies it into
 * the table in use. Callers reach the copy through ErasureSystemCalls(), and a test may overwrite
 * its entries while the constant table keeps the real calls. Entries are matched to the struct's
 * members by position alone, so both lists must keep the same order.
 */
#include "dos/posix/host/host_erasure_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace dupereap {

// Lambdas rather than the functions' addresses: a C library may declare
// some of them inline (fortified, or variadic as openat is).
const HostErasureCalls kRealHostErasureCalls = {
    [](int from_dir, const char* from, int to_dir, const char* to,
       unsigned flags) {
      // Nothing runs after the system call, so its errno reaches the caller unchanged.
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
      // With O_CREAT the system would read a mode that is not passed here; such opens belong to
      // the next entry.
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
    [](int dir, const char* name, int mode, int flags) {
      return ::faccessat(dir, name, mode, flags);
    },
    [](int fd, const void* data, size_t size) {
      return ::write(fd, data, size);
    },
    [](const char* path, const char* name, void* value, size_t size) {
      // This entry and the next have the same signature, as do the set and remove pairs, so
      // swapping two would still compile and change whether a link is followed.
      return ::lgetxattr(path, name, value, size);
    },
    [](const char* path, const char* name, void* value, size_t size) {
      return ::getxattr(path, name, value, size);
    },
    [](const char* path, const char* name, const void* value, size_t size,
       int flags) { return ::lsetxattr(path, name, value, size, flags); },
    [](const char* path, const char* name, const void* value, size_t size,
       int flags) { return ::setxattr(path, name, value, size, flags); },
    [](const char* path, const char* name) {
      return ::lremovexattr(path, name);
    },
    [](const char* path, const char* name) {
      return ::removexattr(path, name);
    },
};

namespace host_erasure_internal {
// Stays below the table it copies, since objects in one source file are initialized in the order
// of their definitions.
HostErasureCalls calls_in_use = kRealHostErasureCalls;
}  // namespace host_erasure_internal

}  // namespace dupereap
