// The system calls of the checked erasure (dos/posix/host_erasure.h,
// dos/posix/erasure.h), made through one table so that a test can have one
// of them fail or wait where no disk would: the opening of the file's
// folder, the move back, the unlink after the move aside, a look between
// the steps, a close of the closers (dos/posix/descriptor_closers.h), a
// step of the move into a trash (dos/posix/freedesktop_trash.h)
// (dos/posix/host/host_erasure_calls_for_test.h). The primitives these
// build on call through it too: the walk of a long path (host_at.h), the
// extended attributes (dos/posix/host_xattr.h), the file-system kinds
// (file_system_kind.h). The table holds the real calls; only tests ever
// swap an entry, each for its own scope, while no other thread of theirs
// erases. A call through it costs one indirect call.
#pragma once

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <cstddef>

namespace dupereap {

struct HostErasureCalls {
  int (*renameat2)(int from_dir, const char* from, int to_dir, const char* to,
                   unsigned flags);
  int (*renameat)(int from_dir, const char* from, int to_dir, const char* to);
  int (*fstatat)(int dir, const char* name, struct stat* st, int flags);
  int (*statx)(int dir, const char* name, int flags, unsigned mask,
               struct ::statx* x);
  // Never creates: no mode is passed.
  int (*openat)(int dir, const char* name, int flags);
  // An open that may create (a trash's information file), with its mode.
  int (*createat)(int dir, const char* name, int flags, mode_t mode);
  int (*close)(int fd);
  int (*unlinkat)(int dir, const char* name, int flags);
  int (*statfs)(const char* path, struct ::statfs* fs);
  int (*fstatfs)(int fd, struct ::statfs* fs);
  // The temporary folder of a name too long for a temporary name, and a
  // trash's folders.
  int (*mkdirat)(int dir, const char* name, mode_t mode);
  // A reset's permission bits put back.
  int (*fchmodat)(int dir, const char* name, mode_t mode, int flags);
  ssize_t (*readlinkat)(int dir, const char* name, char* buffer, size_t size);
  // Whether a shared trash may be written to.
  int (*faccessat)(int dir, const char* name, int mode, int flags);
  // A trash's information file.
  ssize_t (*write)(int fd, const void* data, size_t size);
  // The extended attributes (user.DOSATTRIB) a reset takes and puts back,
  // of a path's last entry itself (l...) or of a /proc/self/fd/N path.
  ssize_t (*lgetxattr)(const char* path, const char* name, void* value,
                       size_t size);
  ssize_t (*getxattr)(const char* path, const char* name, void* value,
                      size_t size);
  int (*lsetxattr)(const char* path, const char* name, const void* value,
                   size_t size, int flags);
  int (*setxattr)(const char* path, const char* name, const void* value,
                  size_t size, int flags);
  int (*lremovexattr)(const char* path, const char* name);
  int (*removexattr)(const char* path, const char* name);
};

// The real calls.
extern const HostErasureCalls kRealHostErasureCalls;

namespace host_erasure_internal {
extern HostErasureCalls calls_in_use;
}  // namespace host_erasure_internal

// The table the checked erasure calls through.
inline const HostErasureCalls& ErasureSystemCalls() {
  return host_erasure_internal::calls_in_use;
}

}  // namespace dupereap
