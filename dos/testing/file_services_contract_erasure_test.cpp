// The contract of dos/file_services.h on the host's real services: the
// erasures (Erase, EraseIfUnchanged, the forced erasure of a hard-linked
// file), their refusals and what they leave (see
// file_services_contract_test.cpp for how the fixtures are made).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/testing/temp_drives.h"
#include "dos/testing/under_wine.h"
#include "text/cp932.h"
#include "dos/testing/file_services_contract_fixture.h"

namespace dupereap::testing {
namespace {

// --- Erasing --------------------------------------------------------------

TEST_F(ContractTest, EraseRefusesAsDosDoes) {
  drives.WriteFile('c', "ro.txt");
  MakeReadOnly("ro.txt");
  drives.MakeFolder('c', "dir");
  drives.WriteFile('c', "ok.txt");
  drives.WriteFile('c', "hid.txt");
  SetAttrElsewhere("c:\\hid.txt", faHidden);
  // Tests may run as the superuser, whom POSIX lets unlink anything: the
  // read-only refusal is the services' own.
  const struct {
    const char* path;
    int code;
  } refusals[] = {
      {"c:\\ro.txt", dos::kAccessDenied},
      {"c:\\dir", dos::kAccessDenied},
      {"c:\\none.txt", dos::kFileNotFound},
      {"c:\\none\\a.txt", dos::kPathNotFound},
      {"c:\\", dos::kAccessDenied},
      {"q:\\ok.txt", dos::kInvalidDrive},
  };
  for (const auto& r : refusals) EXPECT_EQ(EraseCode(r.path), r.code) << r.path;
  EXPECT_TRUE(OnDisk("ro.txt"));
  EXPECT_TRUE(OnDisk("dir"));
  EXPECT_EQ(EraseCode("c:\\ok.txt"), 0);
  EXPECT_FALSE(OnDisk("ok.txt"));
  EXPECT_EQ(EraseCode("c:\\ok.txt"), dos::kFileNotFound);
  EXPECT_EQ(AttrOf("c:\\ok.txt"), -dos::kFileNotFound);
  drives.RemoveDrive('d');
  EXPECT_EQ(EraseCode("d:\\ok.txt"), dos::kNotReady);
}

// A separator of its own at the end names a folder: where a file is meant
// DOS refuses the path with 3 (path not found) and reaches nothing; where a
// folder is meant the separator is taken.
TEST_F(ContractTest, OnlyFolderOperationsTakeATrailingSeparator) {
  drives.WriteFile('c', "f", "x");
  drives.MakeFolder('c', "d");
  const struct {
    const char* operation;
    std::function<int()> result;
    int expected;
  } cases[] = {
      {"OpenRead", [&] { return OpenCode("c:\\f\\"); }, dos::kPathNotFound},
      {"Erase", [&] { return EraseCode("c:\\f\\"); }, dos::kPathNotFound},
      {"Identify", [&] { return files->Identify("c:\\f\\") ? 1 : 0; }, 0},
      {"FileExists", [&] { return files->FileExists("c:\\f\\") ? 1 : 0; }, 0},
      {"OpenRead without", [&] { return OpenCode("c:\\f"); }, 0},
      {"Identify without", [&] { return files->Identify("c:\\f") ? 1 : 0; }, 1},
      {"DirectoryExists",
       [&] { return files->DirectoryExists("c:\\d\\") ? 1 : 0; }, 1},
      {"ChDir", [&] { return ChDirCode("c:\\d\\"); }, 0},
      {"ChDir back", [&] { return ChDirCode("c:\\"); }, 0},
      {"RmDir", [&] { return RmDirCode("c:\\d\\"); }, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result(), c.expected) << c.operation;
  EXPECT_TRUE(OnDisk("f"));
  EXPECT_FALSE(OnDisk("d"));
}

// A reference file and its duplicate in a sweep folder beside another file,
// stamped an hour back so that a change a test makes shows in the stamps
// whatever the clock's tick.
class ContractErasureTest : public ContractTest {
 protected:
  static constexpr char kSweep[] = "c:\\sweep\\A.TXT";
  static constexpr char kRef[] = "c:\\ref\\A.TXT";

  void SetUp() override {
    drives.WriteFile('c', "ref/A.TXT", "same");
    drives.WriteFile('c', "sweep/A.TXT", "same");
    drives.WriteFile('c', "sweep/OTHER.TXT", "other");
    for (const char* relative : {"ref/A.TXT", "sweep/A.TXT"}) {
      const fs::path at = drives.FsPath('c', relative);
      fs::last_write_time(at, fs::last_write_time(at) - std::chrono::hours(1));
    }
  }
  FileIdentity IdentityOf(const std::string& path) {
    const std::optional<FileIdentity> id = files->Identify(path);
    EXPECT_TRUE(id.has_value()) << path;
    return id.value_or(FileIdentity{});
  }
  int EraseIfUnchangedCode(const FileIdentity& sweep, const FileIdentity& ref) {
    return IOErrorCodeOf(
        [&] { files->EraseIfUnchanged(kSweep, sweep, kRef, ref); });
  }
  // Writes the byte the file already has: only the stamps tell.
  void WriteInPlace(const std::string& relative) {
    std::fstream out(drives.FsPath('c', relative),
                     std::ios::in | std::ios::out | std::ios::binary);
    out.write("s", 1);
    ASSERT_TRUE(out.good()) << relative;
  }
  // The names of the sweep folder, as the services list them now.
  Names Listed() {
    Names names;
    for (const std::string& name :
         SearchNames(*files, "c:\\sweep\\*.*", faAnyFile)) {
      if (name != "." && name != "..") names.push_back(name);
    }
    return names;
  }
  // The host names of the sweep folder on disk, sorted.
  Names OnDiskNames() {
    Names names;
    for (const auto& e : fs::directory_iterator(drives.FsPath('c', "sweep"))) {
      names.push_back(Utf8Path(e.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ContractErasureTest, ErasesTheFileCompared) {
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_EQ(Listed(), (Names{"A.TXT", "OTHER.TXT"}));
  EXPECT_EQ(EraseIfUnchangedCode(sweep, ref), 0);
  EXPECT_EQ(OnDiskNames(), Names{"OTHER.TXT"});
  EXPECT_EQ(Listed(), Names{"OTHER.TXT"});
  EXPECT_FALSE(files->FileExists(kSweep));
  EXPECT_TRUE(files->FileExists(kRef));
  EXPECT_EQ(ReadAllThrough(*files, kRef), "same");
}

TEST_F(ContractErasureTest, RefusesWhenEitherFileIsNotAsCompared) {
  const struct {
    const char* name;
    std::function<void()> change;
    int code;
  } cases[] = {
      {"sweep file written in place", [&] { WriteInPlace("sweep/A.TXT"); },
       dos::kFileNotFound},
      {"sweep file replaced by a rename",
       [&] {
         drives.WriteFile('c', "sweep/new", "same");
         fs::rename(drives.FsPath('c', "sweep/new"),
                    drives.FsPath('c', "sweep/A.TXT"));
       },
       dos::kFileNotFound},
      {"reference written in place", [&] { WriteInPlace("ref/A.TXT"); },
       dos::kAccessDenied},
      {"reference deleted",
       [&] { fs::remove(drives.FsPath('c', "ref/A.TXT")); },
       dos::kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files.reset();
    drives.RemoveDrive('c');
    drives.MakeFolder('c', "");
    SetUp();
    files = drives.MakeServices();
    const FileIdentity sweep = IdentityOf(kSweep);
    const FileIdentity ref = IdentityOf(kRef);
    c.change();
    EXPECT_EQ(EraseIfUnchangedCode(sweep, ref), c.code);
    EXPECT_EQ(OnDiskNames(), (Names{"A.TXT", "OTHER.TXT"}));
    EXPECT_EQ(Listed(), (Names{"A.TXT", "OTHER.TXT"}));
    EXPECT_TRUE(files->FileExists(kSweep));
  }
}

TEST_F(ContractErasureTest, ReadOnlyFileIsRefused) {
  MakeReadOnly("sweep/A.TXT");
  EXPECT_EQ(EraseIfUnchangedCode(IdentityOf(kSweep), IdentityOf(kRef)),
            dos::kAccessDenied);
  EXPECT_EQ(OnDiskNames(), (Names{"A.TXT", "OTHER.TXT"}));
  EXPECT_EQ(Listed(), (Names{"A.TXT", "OTHER.TXT"}));
}

TEST_F(ContractErasureTest, RefusesOneFileUnderBothPaths) {
  fs::remove(drives.FsPath('c', "ref/A.TXT"));
  fs::create_hard_link(drives.FsPath('c', "sweep/A.TXT"),
                       drives.FsPath('c', "ref/A.TXT"));
  files = drives.MakeServices();
  EXPECT_TRUE(files->SameFile(kSweep, kRef));
  EXPECT_EQ(EraseIfUnchangedCode(IdentityOf(kSweep), IdentityOf(kRef)),
            dos::kAccessDenied);
  EXPECT_TRUE(files->FileExists(kSweep));
  EXPECT_TRUE(files->FileExists(kRef));
}

TEST_F(ContractErasureTest, ErasureOfAMissingFileIsTwo) {
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  fs::remove(drives.FsPath('c', "sweep/A.TXT"));
  EXPECT_EQ(EraseIfUnchangedCode(sweep, ref), dos::kFileNotFound);
  EXPECT_TRUE(OnDisk("ref/A.TXT"));
}

// A forced erasure of a read-only file with a second name outside: the
// reset of its attributes (the file's, shared by both names) must not stay
// on the name that is kept, whether the erasure succeeds or not.
class ContractForcedHardLinkTest : public ContractErasureTest {
 protected:
  void SetUp() override {
    ContractErasureTest::SetUp();
    fs::create_hard_link(drives.FsPath('c', "sweep/A.TXT"),
                         drives.FsPath('c', "outside"));
    MakeReadOnly("outside");
    files = drives.MakeServices();
    outside_before = AttrOf(kOutside);
    ASSERT_EQ(Plain(outside_before), faReadOnly);
  }
  static constexpr char kOutside[] = "c:\\outside";
  int outside_before = 0;
};

TEST_F(ContractForcedHardLinkTest, ErasedNameLeavesTheOtherAsItWas) {
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_EQ(files->SetFileAttr(kSweep, faArchive), 0);
  EXPECT_EQ(EraseIfUnchangedCode(sweep, ref), 0);
  EXPECT_FALSE(OnDisk("sweep/A.TXT"));
  EXPECT_EQ(AttrOf(kOutside), outside_before);
}

TEST_F(ContractForcedHardLinkTest, ResetWithoutErasureIsUndone) {
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_EQ(files->SetFileAttr(kSweep, faArchive), 0);
  ASSERT_EQ(AttrOf(kOutside), faArchive);       // one file under both names
  fs::remove(drives.FsPath('c', "ref/A.TXT"));  // the erasure is refused
  EXPECT_EQ(EraseIfUnchangedCode(sweep, ref), dos::kAccessDenied);
  EXPECT_EQ(files->RevertFileAttr(kSweep), 0);
  EXPECT_EQ(AttrOf(kOutside), outside_before);
}

// Refused after the file was moved aside (the reference changed): moving it
// back may stamp the file anew, which must not pass for a change by another
// program that keeps the reset.
TEST_F(ContractForcedHardLinkTest, ResetIsUndoneAfterARefusalLate) {
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_EQ(files->SetFileAttr(kSweep, faArchive), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a new tick
  WriteInPlace("ref/A.TXT");
  EXPECT_EQ(EraseIfUnchangedCode(sweep, ref), dos::kAccessDenied);
  EXPECT_TRUE(OnDisk("sweep/A.TXT"));
  EXPECT_EQ(files->RevertFileAttr(kSweep), 0);
  EXPECT_EQ(AttrOf(kOutside), outside_before);
}

}  // namespace
}  // namespace dupereap::testing
