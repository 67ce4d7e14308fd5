// Temporary drives on POSIX: under $TMPDIR (or /tmp), on the POSIX services.
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "dos/testing/temp_drives.h"
#include "dos/testing/temp_root.h"

namespace dupereap::testing {

std::string NewTempRoot() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/dupereap-drives-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed for " + pattern);
  }
  return pattern;
}

void RemoveTree(const std::string& host_path) {
  namespace fs = std::filesystem;
  // Owner bits back on every folder, so that removal works for a test that
  // made one read-only (for non-root users).
  std::error_code ec;
  fs::permissions(host_path, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(
           host_path, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                      ec);
    }
  }
  fs::remove_all(host_path, ec);
}

void ResizeSparse(const std::filesystem::path& path, int64_t size) {
  if (truncate(path.c_str(), size) != 0) {
    throw std::runtime_error("cannot resize " + path.string());
  }
}

std::unique_ptr<FileServices> TempDrives::MakeServices(
    FolderValidation validation) const {
  return MakePosixFileServices(table_, validation);
}

std::unique_ptr<FileServices> MakeHostFileServices(const DriveTable& table) {
  return MakePosixFileServices(table);
}

}  // namespace dupereap::testing
