// The fixture of the tool's tests: a fresh folder whose name has a DOS form
// (below /tmp, or on Windows below the user's temporary folder), with
// helpers to fill it, and the runner of the built tool
// (app/cli/cli_runner_fixture.h).
//
// It also brings what the tests of the tool's runs all reach for: the
// system's calls that make a disk, a terminal or a signal for the tool to
// meet, and the standard library's containers and streams.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_runner_fixture.h"

namespace dupereap::cli::testing {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    root_ = TemporaryBase() / ("dupereap-cli-test-" + std::to_string(ProcessId()) +
                            "-" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
#ifdef _WIN32
    // A read-only file cannot be removed on Windows: its attribute goes
    // first.
    for (const auto& e : fs::recursive_directory_iterator(root_, ignored)) {
      SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
#endif
    fs::remove_all(root_, ignored);
  }

  // `relative` (UTF-8, '/' between names) below the root.
  fs::path Host(const std::string& relative) const {
#ifdef _WIN32
    return root_ / fs::path(std::u8string(relative.begin(), relative.end()));
#else
    return root_ / relative;
#endif
  }
  fs::path Write(const std::string& relative, const std::string& bytes) {
    fs::path p = Host(relative);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path Dir(const std::string& relative) {
    fs::path p = Host(relative);
    fs::create_directories(p);
    return p;
  }
#ifdef _WIN32
  // The DOS form the tool shows for a host path below the root: the
  // system's own drive letters, the folder view's part in lower case. The
  // root's real path is the one the tool resolves (GetFullPathNameW), the
  // user's temporary folder, "C:\Users\...\Temp\...".
  std::string Dos(const fs::path& host) const {
    const std::string root = FullPath(root_);
    std::string s = FullPath(host);
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '/') s[i] = '\\';
      if (i < root.size() && s[i] >= 'A' && s[i] <= 'Z') s[i] += 'a' - 'A';
    }
    return s;
  }
#else
  // The DOS form the tool shows for a host path below the root: drive c: on
  // "/", the folder view's part in lower case.
  std::string Dos(const fs::path& host) const {
    std::string s = "c:" + host.string();
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
  }
#endif

  fs::path root_;

 private:
#ifdef _WIN32
  static unsigned long ProcessId() { return GetCurrentProcessId(); }
  // The long form: the tool shows each folder's name as listed, never its
  // short 8.3 alias ("RUNNER~1"), which GetTempPathW may give.
  static fs::path TemporaryBase() {
    wchar_t temp[MAX_PATH + 1];
    wchar_t long_form[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    EXPECT_GT(n, 0u);
    if (GetLongPathNameW(temp, long_form, MAX_PATH + 1) == 0) {
      return fs::path(temp);
    }
    return fs::path(long_form);
  }
  static std::string FullPath(const fs::path& path) {
    const std::wstring given = path.wstring();
    std::wstring full(GetFullPathNameW(given.c_str(), 0, nullptr, nullptr),
                      L'\0');
    full.resize(
        GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()),
                         full.data(), nullptr));
    const std::u8string utf8 = fs::path(full).u8string();
    return std::string(utf8.begin(), utf8.end());
  }
#else
  static pid_t ProcessId() { return getpid(); }
  static fs::path TemporaryBase() { return "/tmp"; }
#endif
};

}  // namespace dupereap::cli::testing
