/*
 * Turns a host path of any length into a folder descriptor and a last name for the *at calls. A
 * long path is walked in pieces, each opened relative to the one before, and the first failure is
 * kept until Ok() puts it in errno. OpenHostPath checks Ok() before it uses the pair.
 */
#include "dos/posix/host/host_at.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "dos/posix/host/host_erasure_calls.h"

namespace dupereap {

static_assert(HostAt::kLongFrom == PATH_MAX);

// AT_FDCWD and -1 are both negative, so only a descriptor opened by the walk is closed.
HostAt::~HostAt() {
  if (dir_ >= 0) ErasureSystemCalls().close(dir_);
}

bool HostAt::Ok() const {
  if (error_ == 0) return true;
  errno = error_;
  return false;
}

void HostAt::OpenFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string_view folder;
  if (slash == std::string::npos || slash + 1 == path.size()) {
    // No last name (a trailing separator): the folder itself, as ".".
    folder = path;
    name_ = ".";
  } else {
    folder = std::string_view(path).substr(0, slash == 0 ? 1 : slash);
    name_ = path.c_str() + slash + 1;
  }
  constexpr int kStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int dir = AT_FDCWD;
  std::string step;
  while (!folder.empty()) {
    std::string_view piece = folder;
    if (folder.size() >= kLongFrom) {
      // The longest run of whole names that fits, slashes at its end left
      // to the next step.
      const size_t cut = folder.rfind('/', kLongFrom - 1);
      if (cut == std::string_view::npos || cut == 0) {
        error_ = ENAMETOOLONG;  // one name past PATH_MAX: none can be
        break;
      }
      // The search starts at index 4095, so a piece has at most 4095 bytes and fits PATH_MAX with
      // its NUL.
      piece = folder.substr(0, cut);
    }
    // The slashes after the cut go too: a later piece starting with one would be opened from the
    // root, not from `dir`.
    folder.remove_prefix(piece.size());
    while (!folder.empty() && folder.front() == '/') folder.remove_prefix(1);
    step.assign(piece);
    const int next = ErasureSystemCalls().openat(dir, step.c_str(), kStep);
    // Saved before the close, which may change errno.
    const int err = errno;
    if (dir >= 0) ErasureSystemCalls().close(dir);
    dir = next;
    if (next < 0) {
      error_ = err;
      break;
    }
  }
  dir_ = dir < 0 ? -1 : dir;
  if (error_ != 0) dir_ = -1;
}

int OpenHostPath(const std::string& path, bool follow_link, int flags) {
  HostAt at(path);
  if (!at.Ok()) return -1;
  return ErasureSystemCalls().openat(
      at.Dir(), at.Name(),
      O_PATH | O_CLOEXEC | flags | (follow_link ? 0 : O_NOFOLLOW));
}

std::string PathOfDescriptor(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

std::string JoinHostPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace dupereap
