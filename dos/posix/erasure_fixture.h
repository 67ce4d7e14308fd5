// The fixture of the erasure tests: a reference file and its duplicate in a
// sweep folder beside another file, stamped an hour back so that a change a
// test makes shows in the stamps whatever the clock's tick.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/file_services.h"
#include "dos/testing/temp_drives.h"

namespace dupereap::testing {

inline constexpr char kErasureSweep[] = "c:\\sweep\\A.TXT";
inline constexpr char kErasureRef[] = "c:\\ref\\A.TXT";

class ErasureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    drives.WriteFile('c', "ref/A.TXT", "same");
    drives.WriteFile('c', "sweep/A.TXT", "same");
    drives.WriteFile('c', "sweep/OTHER.TXT", "other");
    for (const char* rel : {"ref/A.TXT", "sweep/A.TXT"}) {
      struct timespec t[2];
      clock_gettime(CLOCK_REALTIME, &t[0]);
      t[0].tv_sec -= 3600;
      t[1] = t[0];
      utimensat(AT_FDCWD, drives.HostPath('c', rel).c_str(), t, 0);
    }
  }

  FileIdentity IdentityOf(const std::string& path) {
    std::optional<FileIdentity> id = files->Identify(path);
    EXPECT_TRUE(id.has_value()) << path;
    return id.value_or(FileIdentity{});
  }

  // The host names of a folder on disk, sorted.
  static std::vector<std::string> OnDiskIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Host(const char* rel) { return drives.HostPath('c', rel); }

  TempDrives drives{"cd"};
  std::unique_ptr<FileServices> files = drives.MakeServices();
};

}  // namespace dupereap::testing
