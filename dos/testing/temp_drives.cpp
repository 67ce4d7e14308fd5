#include "dos/testing/temp_drives.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace dupereap::testing {

namespace fs = std::filesystem;

namespace {

// Gives every folder below `root` its owner's bits back, so that removal
// works for a test that made one read-only (for non-root users).
void MakeRemovable(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                      ec);
    }
  }
}

}  // namespace

TempDrives::TempDrives(std::string_view letters) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/dupereap-drives-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed for " + pattern);
  }
  root_ = pattern;
  for (char letter : letters) {
    std::string folder = root_ + "/" + letter;
    fs::create_directories(folder);
    table_[letter] = folder;
  }
}

TempDrives::~TempDrives() {
  std::error_code ec;
  MakeRemovable(root_);
  fs::remove_all(root_, ec);
}

std::unique_ptr<FileServices> TempDrives::MakeServices(
    FolderValidation validation) const {
  return MakePosixFileServices(table_, validation);
}

std::string TempDrives::HostPath(char drive, std::string_view relative) const {
  auto it = table_.find(drive);
  if (it == table_.end()) throw std::invalid_argument("no such drive");
  if (relative.empty()) return it->second;
  return it->second + "/" + std::string(relative);
}

std::string TempDrives::WriteFile(char drive, std::string_view relative,
                                  std::string_view bytes) {
  std::string path = HostPath(drive, relative);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TempDrives::MakeFolder(char drive, std::string_view relative) {
  std::string path = HostPath(drive, relative);
  fs::create_directories(path);
  return path;
}

void TempDrives::RemoveDrive(char drive) {
  std::error_code ec;
  MakeRemovable(HostPath(drive));
  fs::remove_all(HostPath(drive), ec);
}

std::vector<std::string> SearchNames(FileServices& files,
                                     const std::string& pattern, int attr) {
  std::vector<std::string> names;
  SearchRec rec;
  for (int rc = files.FindFirst(pattern, attr, rec); rc == 0;
       rc = files.FindNext(rec)) {
    names.push_back(rec.name);
  }
  files.FindClose(rec);
  return names;
}

std::string ReadAllThrough(FileServices& files, const std::string& path) {
  const FileHandle h = files.OpenRead(path);
  std::string bytes;
  try {
    char block[4096];
    while (const size_t n = files.BlockRead(h, block, sizeof block)) {
      bytes.append(block, n);
    }
  } catch (...) {
    // The read's error is the one to report; the file goes either way.
    try {
      files.Close(h);
    } catch (...) {
    }
    throw;
  }
  files.Close(h);
  return bytes;
}

}  // namespace dupereap::testing
