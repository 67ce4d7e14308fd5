// For tests: a chain of folders whose host path passes PATH_MAX, made and
// filled one level at a time through descriptors (the kernel refuses the
// whole path), and removed the same way. POSIX only.
//
//   DeepFolders deep(drives.HostPath('c', "deep"));  // ~4,500 bytes below
//   deep.Write("A.TXT", "bytes");
//   files->Identify("c:\\deep\\" + deep.DosNames() + "\\A.TXT");
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dupereap::testing {

class DeepFolders {
 public:
  // Makes `levels` folders of `name_size`-byte names in the folder `base`
  // (made too, its parent existing).
  explicit DeepFolders(const std::string& base, int levels = 22,
                       size_t name_size = 200)
      : base_(base) {
    mkdir(base.c_str(), 0755);
    int dir = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(dir, 0) << base;
    path_ = base;
    for (int i = 0; i < levels && dir >= 0; ++i) {
      std::string name = "L" + std::to_string(i) + "_";
      name.resize(name_size, static_cast<char>('a' + i % 26));
      names_.push_back(name);
      path_ += "/" + name;
      EXPECT_EQ(mkdirat(dir, name.c_str(), 0755), 0) << name;
      const int next =
          openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(dir);
      dir = next;
    }
    dir_ = dir;
    EXPECT_GT(path_.size(), 4096u);
  }
  ~DeepFolders() {
    if (dir_ >= 0) close(dir_);
    const int parent = open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0 && !names_.empty()) RemoveAt(parent, names_[0]);
    if (parent >= 0) close(parent);
  }
  DeepFolders(const DeepFolders&) = delete;
  DeepFolders& operator=(const DeepFolders&) = delete;

  // The deepest folder's host path (past PATH_MAX).
  const std::string& Path() const { return path_; }
  // Its names below `base`, joined by backslashes, as DOS shows them.
  std::string DosNames() const {
    std::string s;
    for (const std::string& n : names_) s += (s.empty() ? "" : "\\") + n;
    return s;
  }
  // Its names below `base`, joined by slashes.
  std::string HostNames() const {
    std::string s;
    for (const std::string& n : names_) s += (s.empty() ? "" : "/") + n;
    return s;
  }

  // Writes `bytes` to `name` in the deepest folder, with `mode`.
  void Write(const std::string& name, const std::string& bytes,
             mode_t mode = 0644) {
    const int fd = openat(dir_, name.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
    ASSERT_EQ(fchmodat(dir_, name.c_str(), mode, 0), 0);
  }
  void MakeFolder(const std::string& name) {
    ASSERT_EQ(mkdirat(dir_, name.c_str(), 0755), 0) << name;
  }
  // Whether `name` is in the deepest folder.
  bool Has(const std::string& name) const {
    struct stat st {};
    return fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // The names in the deepest folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    const int fd = openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fdopendir(fd);
    if (d == nullptr) return names;
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  int Dir() const { return dir_; }

 private:
  // Removes `name` in the folder `dir` and all below it, giving write bits
  // back on the way.
  static void RemoveAt(int dir, const std::string& name) {
    if (unlinkat(dir, name.c_str(), 0) == 0) return;
    const int fd = openat(dir, name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    fchmod(fd, 0755);
    std::vector<std::string> inner;
    if (DIR* d = fdopendir(dup(fd))) {
      while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") inner.push_back(n);
      }
      closedir(d);
    }
    for (const std::string& n : inner) RemoveAt(fd, n);
    close(fd);
    unlinkat(dir, name.c_str(), AT_REMOVEDIR);
  }

  std::string base_;
  std::string path_;
  std::vector<std::string> names_;
  int dir_ = -1;
};

}  // namespace dupereap::testing
