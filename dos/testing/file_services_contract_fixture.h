// What the contract's tests share: the fixture of temporary drives with the
// host's own services, and the helpers that act as another program would
// (see file_services_contract_test.cpp for what the tests hold).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/testing/temp_drives.h"

namespace dupereap::testing {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Attributes without the archive bit.
inline int Plain(int attr) { return attr < 0 ? attr : attr & ~faArchive; }

class ContractTest : public ::testing::Test {
 protected:
  // The attributes a search gives the entry, or its negated code.
  int AttrOf(const std::string& path) {
    SearchRec rec;
    const int rc = files->FindFirst(path, faAnyFile, rec);
    files->FindClose(rec);
    return rc == 0 ? rec.attr : rc;
  }
  // Sets attributes as another program would.
  void SetAttrElsewhere(const std::string& path, int attr) {
    ASSERT_EQ(drives.MakeServices()->SetFileAttr(path, attr), 0) << path;
  }
  // Clears every write bit, as another program would make a file read-only.
  void MakeReadOnly(const std::string& relative) {
    fs::permissions(drives.FsPath('c', relative),
                    fs::perms::owner_write | fs::perms::group_write |
                        fs::perms::others_write,
                    fs::perm_options::remove);
  }
  std::string Host(const std::string& relative) {
    return drives.HostPath('c', relative);
  }
  bool OnDisk(const std::string& relative) {
    return fs::exists(drives.FsPath('c', relative));
  }
  int EraseCode(const std::string& path) {
    return IOErrorCodeOf([&] { files->Erase(path); });
  }
  int RmDirCode(const std::string& path) {
    return IOErrorCodeOf([&] { files->RmDir(path); });
  }
  int ChDirCode(const std::string& path) {
    return IOErrorCodeOf([&] { files->ChDir(path); });
  }
  int OpenCode(const std::string& path) {
    return IOErrorCodeOf([&] { files->Close(files->OpenRead(path)); });
  }

  TempDrives drives;
  std::unique_ptr<FileServices> files = drives.MakeServices();
};

}  // namespace dupereap::testing
