// The extended attribute calls of a host path of any length, never
// following a link: the l-variants for a path shorter than PATH_MAX; for a
// longer one the entry is opened O_PATH through its folder
// (dos/posix/host/host_at.h) and, being a regular file or a folder, reached as
// /proc/self/fd/N, as no *at form of these calls exists. Each returns what
// its system call does, with errno set on failure.
#pragma once

#include <sys/types.h>

#include <string>

namespace dupereap {

ssize_t GetHostXattr(const std::string& path, const char* name, void* value,
                     size_t size);
int SetHostXattr(const std::string& path, const char* name, const void* value,
                 size_t size, int flags);
int RemoveHostXattr(const std::string& path, const char* name);

}  // namespace dupereap
