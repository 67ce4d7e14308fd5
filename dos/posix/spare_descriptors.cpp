#include "dos/posix/spare_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dupereap {

namespace {

// The numbers asked one by one where /proc is not there.
constexpr rlim_t kMostAsked = 65536;

// How many descriptors are open, or -1 when none could be had to count
// them.
int64_t OpenDescriptors(rlim_t limit) {
  if (DIR* dir = opendir("/proc/self/fd")) {
    int64_t count = 0;
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return std::max<int64_t>(count - 1, 0);  // less the count's own
  }
  if (errno == EMFILE || errno == ENFILE) return -1;
  int64_t count = 0;
  for (rlim_t fd = 0; fd < std::min(limit, kMostAsked); ++fd) {
    if (fcntl(static_cast<int>(fd), F_GETFD) != -1) ++count;
  }
  return count;
}

}  // namespace

std::optional<int64_t> SpareDescriptors(int64_t kept) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  const int64_t open = OpenDescriptors(limit.rlim_cur);
  if (open < 0) return 0;
  return std::max<int64_t>(static_cast<int64_t>(limit.rlim_cur) - open - kept,
                           0);
}

}  // namespace dupereap
