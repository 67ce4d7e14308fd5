#include "dos/posix/temp_folder_put_back.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/posix/host/host_at.h"
#include "dos/posix/host_erasure.h"

namespace dupereap {

namespace {

// The one name of the folder open as `fd` (consumed), or nothing when it
// has none, more, or cannot be read.
std::optional<std::string> OnlyName(int fd) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return std::nullopt;
  }
  std::optional<std::string> only;
  bool more = false;
  while (const struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) {
      continue;
    }
    if (only) {
      more = true;
      break;
    }
    only.emplace(e->d_name);
  }
  closedir(dir);
  if (more) return std::nullopt;
  return only;
}

}  // namespace

std::optional<TempFolderPutBack> PutBackTempFolder(
    const std::string& folder, const std::string& temp_folder_name,
    bool put_back) {
  const ErasureDescriptor parent(OpenHostPath(folder, false, O_DIRECTORY));
  if (parent.fd() < 0) return std::nullopt;
  const int temp_fd = openat(parent.fd(), temp_folder_name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (temp_fd < 0) return std::nullopt;
  // A second descriptor of the same folder for the moves: the first goes
  // with the listing.
  const ErasureDescriptor temp(dup(temp_fd));
  std::optional<std::string> name = OnlyName(temp_fd);
  if (!name || temp.fd() < 0) return std::nullopt;
  struct stat st {};
  if (fstatat(temp.fd(), name->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  if (!put_back) {
    struct stat taken {};
    if (fstatat(parent.fd(), name->c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 ||
        errno != ENOENT) {
      return std::nullopt;  // taken, or cannot be told free
    }
    return TempFolderPutBack{std::move(*name), false};
  }
  if (RenameNoReplaceAt(temp.fd(), name->c_str(), parent.fd(), name->c_str()) !=
      0) {
    return std::nullopt;
  }
  // Empty now; one that cannot be removed is told as left out next time.
  unlinkat(parent.fd(), temp_folder_name.c_str(), AT_REMOVEDIR);
  return TempFolderPutBack{std::move(*name), true};
}

}  // namespace dupereap
