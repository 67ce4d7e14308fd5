// The POSIX layer's own drive table. Identities, same-file tests and the
// DOS form of host paths are the contract's
// (dos/testing/file_services_contract_test.cpp).
#include <vector>

#include <gtest/gtest.h>

#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::TempDrives;

// The programs' drive table: c: is the host's root, so that a host folder's
// DOS path is its path from / (the contract has the start-up directory and
// the DOS form of paths on any drive table).
TEST(FileServicesIdentityTest, TheDefaultDriveTableIsTheHostRootAsC) {
  TempDrives drives;
  drives.MakeFolder('c', "work");
  auto host_root = MakePosixFileServices(DefaultDriveTable());
  EXPECT_EQ(host_root->Drives(), std::vector<char>{'c'});
  EXPECT_EQ(host_root->DosPathOfHost("/"), "C:\\");
  EXPECT_EQ(host_root->DosPathOfHost(drives.HostPath('c', "work")),
            host_root->DosPathOfHost(drives.HostPath('c')).value() + "\\work");
}

}  // namespace
}  // namespace dupereap
