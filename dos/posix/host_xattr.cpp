/*
 * Reads, writes and removes one extended attribute of a host entry, choosing by the byte length of
 * its path: below `HostAt::kLongFrom` the path goes straight to the l-variant, from that length on
 * the same request runs as a callback on an opened descriptor.
 */
#include "dos/posix/host_xattr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "dos/posix/host/host_at.h"
#include "dos/posix/host/host_erasure_calls.h"

namespace dupereap {

namespace {

// Runs `call` on /proc/self/fd/N of the long path's entry, opened without
// following a link. Anything but a regular file or a folder answers as a
// link would to the l-variant: `refusal`.
template <typename Call>
auto OnOpenedEntry(const std::string& path, int refusal, Call call)
    -> decltype(call(std::string())) {
  const int fd = OpenHostPath(path, false);
  if (fd < 0) return -1;
  struct stat st {};
  decltype(call(std::string())) rc = -1;
  // The empty name with AT_EMPTY_PATH examines the entry already opened, so the type checked is
  // that of the very entry `call` will reach.
  if (ErasureSystemCalls().fstatat(fd, "", &st, AT_EMPTY_PATH) != 0) {
    rc = -1;
  } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // `rc` is still -1 here, so the caller sees an ordinary failed call.
    errno = refusal;
  } else {
    // The descriptor must stay open until `call` returns, as the /proc path names it by number.
    rc = call(PathOfDescriptor(fd));
  }
  // A close may overwrite errno, which callers read when `rc` is -1.
  const int err = errno;
  ErasureSystemCalls().close(fd);
  errno = err;
  return rc;
}

}  // namespace

ssize_t GetHostXattr(const std::string& path, const char* name, void* value,
                     size_t size) {
  if (path.size() < HostAt::kLongFrom) {
    return ErasureSystemCalls().lgetxattr(path.c_str(), name, value, size);
  }
  return OnOpenedEntry(path, ENODATA, [&](const std::string& entry) {
    // The following variant is needed: /proc/self/fd/N is itself a link, and lgetxattr would stop
    // at it.
    return ErasureSystemCalls().getxattr(entry.c_str(), name, value, size);
  });
}

int SetHostXattr(const std::string& path, const char* name, const void* value,
                 size_t size, int flags) {
  if (path.size() < HostAt::kLongFrom) {
    return ErasureSystemCalls().lsetxattr(path.c_str(), name, value, size,
                                          flags);
  }
  // Linux refuses writing user attributes on a link with EPERM, where reading them gives ENODATA.
  return OnOpenedEntry(path, EPERM, [&](const std::string& entry) {
    return ErasureSystemCalls().setxattr(entry.c_str(), name, value, size,
                                         flags);
  });
}

int RemoveHostXattr(const std::string& path, const char* name) {
  if (path.size() < HostAt::kLongFrom) {
    return ErasureSystemCalls().lremovexattr(path.c_str(), name);
  }
  return OnOpenedEntry(path, EPERM, [&](const std::string& entry) {
    return ErasureSystemCalls().removexattr(entry.c_str(), name);
  });
}

}  // namespace dupereap
