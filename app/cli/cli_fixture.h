// The fixture of the tool's tests: a fresh folder below /tmp whose name has
// a DOS form, with helpers to fill it, and the runner of the built tool
// (app/cli/cli_runner.h).
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/cli/cli_runner.h"

namespace dupereap::cli::testing {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    root_ =
        fs::path("/tmp") / ("dupereap-cli-test-" + std::to_string(getpid()) +
                            "-" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Write(const std::string& relative, const std::string& bytes) {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path Dir(const std::string& relative) {
    fs::path p = root_ / relative;
    fs::create_directories(p);
    return p;
  }
  // The DOS form the tool shows for a host path below the root: drive c: on
  // "/", the folder view's part in lower case.
  std::string Dos(const fs::path& host) const {
    std::string s = "c:" + host.string();
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
  }

  fs::path root_;
};

}  // namespace dupereap::cli::testing
