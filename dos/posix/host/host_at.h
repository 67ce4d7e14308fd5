// A host path as a folder descriptor and a name, for the system's *at calls,
// so that paths of any length can be used.
//
// The kernel refuses a path of PATH_MAX bytes or more (ENAMETOOLONG), but a
// folder tree may go deeper than that. A path shorter than PATH_MAX is used
// as it is, relative to AT_FDCWD, and costs nothing more. For a longer one
// the folder holding the last name is opened first (O_PATH, never following
// a link at any step), in steps each shorter than PATH_MAX, and the name is
// then taken relative to it. Each folder opened on the way is closed at
// once, the last one when the HostAt goes.
//
// A drive's own host folder may be a link (dos-view.md): it is followed
// only by the call made with the pair, as today, never by a step. A step
// whose last name is such a link refuses (ENOTDIR).
#pragma once

#include <fcntl.h>

#include <string>
#include <string_view>

namespace dupereap {

class HostAt {
 public:
  // `path` must outlive this.
  explicit HostAt(const std::string& path) {
    if (path.size() < kLongFrom) {
      name_ = path.c_str();
    } else {
      OpenFolderOf(path);
    }
  }
  ~HostAt();
  HostAt(const HostAt&) = delete;
  HostAt& operator=(const HostAt&) = delete;

  // Whether the pair is usable; if not, errno is set to why the folder on
  // the way could not be opened (ENOENT, EACCES, ENOTDIR...).
  bool Ok() const;
  // The folder descriptor to pass to an *at call (AT_FDCWD for a short
  // path), and the name relative to it.
  int Dir() const { return dir_; }
  const char* Name() const { return name_; }
  // Whether the folder had to be opened (the path is PATH_MAX or longer).
  bool Long() const { return dir_ != AT_FDCWD; }

  // Paths from this length on are taken in steps.
  static constexpr size_t kLongFrom = 4096;  // PATH_MAX, with its NUL

 private:
  void OpenFolderOf(const std::string& path);

  int dir_ = AT_FDCWD;
  const char* name_ = "";
  int error_ = 0;
};

// The host path's folder or file opened O_PATH (never following a link
// unless `follow_link`), whatever its length: for fstatfs, and for calls on
// /proc/self/fd/N. Returns the descriptor, or -1 with errno set.
int OpenHostPath(const std::string& path, bool follow_link, int flags = 0);

// "/proc/self/fd/N": the file of descriptor `fd`, for the calls that take
// only a path.
std::string PathOfDescriptor(int fd);

// Host path of `name` inside `folder`.
std::string JoinHostPath(const std::string& folder, std::string_view name);

}  // namespace dupereap
