// What the preview's differential tests share: the disk as it is (a host
// entry as a change through the services would show in it, a snapshot of a
// tree) and the preview over the real services.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "dos/file_services.h"
#include "dos/preview_file_services.h"
#include "dos/testing/temp_drives.h"

#ifdef _WIN32
// Last, and without its macro Yield, which would rename the run's own.
#include <windows.h>
#undef Yield
#endif

namespace dupereap::preview_differential_testing {

namespace fs = std::filesystem;

inline std::string BytesText(const std::string& host) {
  std::ifstream in(testing::FsPath(host), std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::ostringstream out;
  out << " bytes " << bytes.size() << " " << std::hash<std::string>()(bytes);
  return out.str();
}

#ifdef _WIN32
// What a change through the services would show in, of one host entry: its
// attributes, stamps and bytes (the entry itself, never what a link leads
// to).
inline std::string DescribeEntry(const std::string& host) {
  const std::wstring path = testing::ExtendedFsPath(host).wstring();
  const HANDLE h = CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr);
  if (h == INVALID_HANDLE_VALUE) return "missing";
  FILE_BASIC_INFO basic{};
  const bool known =
      GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
  CloseHandle(h);
  if (!known) return "unknown";
  const bool folder = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::ostringstream out;
  out << (folder ? "folder" : "file") << " attributes " << std::hex
      << basic.FileAttributes << std::dec << " written "
      << basic.LastWriteTime.QuadPart << " changed "
      << basic.ChangeTime.QuadPart;
  if (!folder) out << BytesText(host);
  return out.str();
}
#else
// What a change through the services would show in, of one host entry: its
// type, permission bits, user.DOSATTRIB, stamps and bytes.
inline std::string DescribeEntry(const std::string& host) {
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) return "missing";
  std::ostringstream out;
  out << (S_ISDIR(st.st_mode)   ? "folder"
          : S_ISREG(st.st_mode) ? "file"
                                : "other")
      << " mode " << std::oct << (st.st_mode & 07777) << std::dec << " mtime "
      << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " ctime "
      << st.st_ctim.tv_sec << "." << st.st_ctim.tv_nsec;
  char value[256];
  const ssize_t n =
      lgetxattr(host.c_str(), "user.DOSATTRIB", value, sizeof value);
  out << " dosattrib " << (n >= 0 ? std::string(value, n) : "none");
  if (S_ISREG(st.st_mode)) out << BytesText(host);
  return out.str();
}
#endif

// Every entry below `root`, by its path relative to it.
using DiskSnapshot = std::map<std::string, std::string>;

inline DiskSnapshot SnapshotOf(const std::string& root) {
  DiskSnapshot snapshot;
  const fs::path top = testing::FsPath(root);
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    // Keyed as the trees name their paths: with '/' on every system.
    const std::u8string relative =
        fs::relative(entry.path(), top).generic_u8string();
    snapshot[std::string(relative.begin(), relative.end())] =
        DescribeEntry(testing::Utf8Path(entry.path()));
  }
  return snapshot;
}

// The preview knows a reset file to be plain; Wine by default keeps every
// file whose name starts with '.' hidden whatever was set, which Windows
// does not. (Wine's other differences of attributes, dos/testing/under_wine.h,
// are left out of the listings' comparison.)
inline const char kDotFilesHidden[] =
    "Wine shows every file named with a leading '.' as hidden, whatever its "
    "attributes, where Windows does not (ShowDotFiles=Y in the prefix's "
    "HKCU\\Software\\Wine makes it as Windows)";

inline std::unique_ptr<FileServices> MakePreview(FileServices& real) {
  return std::make_unique<PreviewFileServices>(real);
}


}  // namespace dupereap::preview_differential_testing
