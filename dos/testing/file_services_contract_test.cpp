// The contract of dos/file_services.h, checked on the host's real services
// (the POSIX ones on Linux, the Win32 ones on Windows) through the services
// alone: fixtures are made with std::filesystem as another program would,
// and hidden and system bits with the services' own SetFileAttr from an
// instance of their own, so that the services under test hold no reset of
// them. What only one layer does (user.DOSATTRIB, dot files, links, FIFOs,
// mounts, descriptor limits) stays with that layer's own tests.
//
// A file made on Windows carries the archive bit and one made on POSIX does
// not; whoever sets it, it changes no test of the contract, so attributes of
// files the fixtures made are compared without it (Plain) and exact where
// SetFileAttr set them. Names the host's own file system cannot hold
// (Windows refuses the bytes DOS forbids and names that are not UTF-16, and
// its folders ignore letter case) are skipped there with a message.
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

namespace dupereap::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Attributes without the archive bit.
int Plain(int attr) { return attr < 0 ? attr : attr & ~faArchive; }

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

// --- Searches -------------------------------------------------------------

class ContractSearchTest : public ContractTest {
 protected:
  void SetUp() override {
    drives.WriteFile('c', "work/plain.txt", "12345");
    drives.WriteFile('c', "work/ro.txt");
    MakeReadOnly("work/ro.txt");
    drives.WriteFile('c', "work/arch.txt");
    drives.WriteFile('c', "work/hid.txt");
    drives.WriteFile('c', "work/sys.txt");
    drives.MakeFolder('c', "work/sub");
    drives.MakeFolder('c', "work/hidsub");
    SetAttrElsewhere("c:\\work\\arch.txt", faArchive);
    SetAttrElsewhere("c:\\work\\hid.txt", faHidden);
    SetAttrElsewhere("c:\\work\\sys.txt", faSysFile);
    SetAttrElsewhere("c:\\work\\hidsub", faHidden);
  }
};

TEST_F(ContractSearchTest, AttributesAskedForDecideHiddenSystemAndFolders) {
  const struct {
    int attr;
    Names names;
  } cases[] = {
      {0, {"arch.txt", "plain.txt", "ro.txt"}},
      {faReadOnly | faArchive, {"arch.txt", "plain.txt", "ro.txt"}},
      {faHidden, {"arch.txt", "hid.txt", "plain.txt", "ro.txt"}},
      {faSysFile, {"arch.txt", "plain.txt", "ro.txt", "sys.txt"}},
      {faDirectory, {".", "..", "arch.txt", "plain.txt", "ro.txt", "sub"}},
      {faDirectory | faHidden,
       {".", "..", "arch.txt", "hid.txt", "hidsub", "plain.txt", "ro.txt",
        "sub"}},
      {faAnyFile,
       {".", "..", "arch.txt", "hid.txt", "hidsub", "plain.txt", "ro.txt",
        "sub", "sys.txt"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", c.attr), c.names)
        << "attr " << c.attr;
  }
}

TEST_F(ContractSearchTest, EntriesCarryTheirAttributesAndSizes) {
  SearchRec rec;
  ASSERT_EQ(files->FindFirst("c:\\work\\plain.txt", faAnyFile, rec), 0);
  EXPECT_EQ(Plain(rec.attr), 0);
  EXPECT_EQ(rec.size, 5);
  EXPECT_EQ(Plain(AttrOf("c:\\work\\ro.txt")), faReadOnly);
  EXPECT_EQ(AttrOf("c:\\work\\arch.txt"), faArchive);
  EXPECT_EQ(AsSet(AttrOf("c:\\work\\hid.txt")), AsSet(faHidden));
  EXPECT_EQ(AsSet(AttrOf("c:\\work\\sys.txt")), AsSet(faSysFile));
  EXPECT_EQ(Plain(AttrOf("c:\\work\\sub")), faDirectory);
  EXPECT_EQ(AttrOf("c:\\work\\hidsub"), faDirectory | faHidden);
  ASSERT_EQ(files->FindFirst("c:\\work\\*.*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.name, ".");
  EXPECT_EQ(Plain(rec.attr), faDirectory);
  files->FindClose(rec);
}

TEST_F(ContractSearchTest, VolumeLabelOnlyAtARootAndOnlyWhenAsked) {
  const Names labels = SearchNames(*files, "c:\\*.*", faVolumeID);
  ASSERT_LE(labels.size(), 1u);
  Names everything = labels;
  everything.push_back("work");
  std::sort(everything.begin(), everything.end());
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faAnyFile), everything);
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory), Names{"work"});
  EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", faVolumeID), Names{});
}

TEST_F(ContractSearchTest, WildcardsHaveTheirDosMeanings) {
  for (const char* name : {"x", "x.txt", "x.c", "xy.txt", "a.x", "表.txt"}) {
    drives.WriteFile('c', std::string("wild/") + name);
  }
  const std::string hyo = Sjis("表.txt");
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.*", {"a.x", "x", "x.c", "x.txt", "xy.txt", hyo}},
      {"*", {"a.x", "x", "x.c", "x.txt", "xy.txt", hyo}},
      {"x.*", {"x", "x.c", "x.txt"}},  // and "x" with no extension
      {"X", {"x"}},
      {"x*", {"x", "x.c", "x.txt", "xy.txt"}},
      {"?.txt", {"x.txt", hyo}},  // a double-byte character is one
      {"??.txt", {"xy.txt"}},
      {"*.TXT", {"x.txt", "xy.txt", hyo}},
      {"*.?", {"a.x", "x.c"}},
      {"a.*", {"a.x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchNames(*files, std::string("c:\\wild\\") + c.pattern, 0),
              c.names)
        << c.pattern;
  }
}

TEST_F(ContractSearchTest, ResultCodes) {
  const struct {
    const char* pattern;
    int attr;
    int code;
  } cases[] = {
      {"c:\\work\\*.doc", 0, -dos::kNoMoreFiles},
      {"c:\\work\\none.txt", 0, -dos::kFileNotFound},
      {"c:\\work\\hid.txt", 0, -dos::kFileNotFound},
      {"c:\\none\\*.*", faAnyFile, -dos::kPathNotFound},
      {"c:\\work\\plain.txt\\*.*", 0, -dos::kPathNotFound},
      {"q:\\*.*", 0, -dos::kInvalidDrive},
  };
  SearchRec rec;
  for (const auto& c : cases) {
    EXPECT_EQ(files->FindFirst(c.pattern, c.attr, rec), c.code) << c.pattern;
    files->FindClose(rec);
  }
  drives.RemoveDrive('d');
  EXPECT_EQ(files->FindFirst("d:\\*.*", 0, rec), -dos::kNotReady);
  ASSERT_EQ(files->FindFirst("c:\\work\\plain.txt", 0, rec), 0);
  EXPECT_EQ(files->FindNext(rec), -dos::kNoMoreFiles);
  files->FindClose(rec);
  files->FindClose(rec);  // twice, and on a search that found nothing
  EXPECT_EQ(files->FindNext(rec), -dos::kNoMoreFiles);
}

TEST_F(ContractSearchTest, RelativePatternsUseTheCurrentDirectory) {
  files->ChDir("c:\\work\\sub");
  drives.WriteFile('c', "work/sub/in.txt");
  EXPECT_EQ(SearchNames(*files, "*.*", 0), Names{"in.txt"});
  EXPECT_EQ(SearchNames(*files, "..\\p*.*", 0), Names{"plain.txt"});
  EXPECT_EQ(SearchNames(*files, "\\work\\r?.txt", 0), Names{"ro.txt"});
}

TEST_F(ContractSearchTest, FileExistsIsAPlainSearch) {
  const struct {
    const char* path;
    bool exists;
  } cases[] = {
      {"c:\\work\\plain.txt", true},  {"c:\\WORK\\PLAIN.TXT", true},
      {"c:\\work\\ro.txt", true},     {"c:\\work\\arch.txt", true},
      {"c:\\work\\hid.txt", false},   {"c:\\work\\sys.txt", false},
      {"c:\\work\\sub", false},       {"c:\\work\\none", false},
      {"c:\\none\\plain.txt", false}, {"q:\\plain.txt", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files->FileExists(c.path), c.exists) << c.path;
  }
}

TEST_F(ContractSearchTest, DirectoryExistsAsThePrunerReadsIt) {
  const struct {
    const char* path;
    bool exists;
  } cases[] = {
      {"c:\\work", true},
      {"c:\\work\\", true},
      {"c:\\WORK\\SUB\\", true},
      {"c:\\work\\hidsub", false},
      {"c:\\work\\plain.txt", false},
      {"c:\\work\\none", false},
      {"c:", true},
      {"c:\\", true},
      {"q:", true},  // a bare drive counts without any disk access
      {"q:\\work", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files->DirectoryExists(c.path), c.exists) << c.path;
  }
}

TEST_F(ContractSearchTest, NulIsInEveryExistingFolder) {
  const struct {
    const char* path;
    bool exists;
  } cases[] = {
      {"c:\\work\\nul", true},
      {"c:\\WORK\\NUL", true},
      {"c:\\work\\sub\\Nul", true},
      {"c:\\nul", true},
      {"d:\\nul", true},
      {"d:nul", true},
      {"work\\nul", true},
      {"c:\\none\\nul", false},
      {"c:\\work\\plain.txt\\nul", false},
      {"q:\\nul", false},
      {"c:\\work\\nul.txt", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files->FileExists(c.path), c.exists) << c.path;
  }
  EXPECT_FALSE(files->DirectoryExists("c:\\work\\nul"));
  EXPECT_EQ(ReadAllThrough(*files, "c:\\work\\nul"), "");
  EXPECT_EQ(EraseCode("c:\\work\\NUL"), dos::kAccessDenied);
  EXPECT_EQ(files->SetFileAttr("c:\\nul", faArchive), -dos::kAccessDenied);
  EXPECT_FALSE(files->SameFile("c:\\nul", "c:\\nul"));
  drives.RemoveDrive('d');
  EXPECT_FALSE(files->FileExists("d:\\nul"));
}

// --- Attributes -----------------------------------------------------------

TEST_F(ContractTest, SetFileAttrSetsTheByteAndExistenceFollows) {
  drives.WriteFile('c', "a.txt");
  drives.MakeFolder('c', "sub");
  EXPECT_EQ(files->SetFileAttr("c:\\a.txt", faReadOnly | faHidden), 0);
  EXPECT_EQ(AsSet(AttrOf("c:\\a.txt")), AsSet(faReadOnly | faHidden));
  EXPECT_FALSE(files->FileExists("c:\\a.txt"));
  EXPECT_EQ(EraseCode("c:\\a.txt"), dos::kAccessDenied);
  // The forced erase's reset: archive alone clears read-only, hidden, system.
  EXPECT_EQ(files->SetFileAttr("c:\\a.txt", faArchive), 0);
  EXPECT_EQ(AttrOf("c:\\a.txt"), faArchive);
  EXPECT_TRUE(files->FileExists("c:\\a.txt"));
  EXPECT_EQ(files->SetFileAttr("c:\\a.txt", faSysFile | faArchive), 0);
  EXPECT_EQ(AttrOf("c:\\a.txt"), faSysFile | faArchive);
  EXPECT_FALSE(files->FileExists("c:\\a.txt"));
  EXPECT_EQ(files->SetFileAttr("c:\\a.txt", 0), 0);
  EXPECT_EQ(AsSet(AttrOf("c:\\a.txt")), AsSet(0));
  EXPECT_EQ(EraseCode("c:\\a.txt"), 0);

  EXPECT_EQ(files->SetFileAttr("c:\\sub", faHidden), 0);
  EXPECT_EQ(AttrOf("c:\\sub"), faDirectory | faHidden);
  EXPECT_FALSE(files->DirectoryExists("c:\\sub"));
  EXPECT_EQ(files->SetFileAttr("c:\\sub", 0), 0);
  EXPECT_TRUE(files->DirectoryExists("c:\\sub"));
}

TEST_F(ContractTest, AnotherProgramsChangeOfAttributesShowsAtOnce) {
  drives.WriteFile('c', "f/a.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // settled
  EXPECT_EQ(Plain(AttrOf("c:\\f\\a.txt")), 0);
  EXPECT_EQ(Plain(AttrOf("c:\\f\\a.*")), 0);
  SetAttrElsewhere("c:\\f\\a.txt", faHidden);
  EXPECT_EQ(AsSet(AttrOf("c:\\f\\a.txt")), AsSet(faHidden));
  EXPECT_FALSE(files->FileExists("c:\\f\\a.txt"));
  SetAttrElsewhere("c:\\f\\a.txt", faArchive);
  EXPECT_EQ(AttrOf("c:\\f\\a.*"), faArchive);
  EXPECT_TRUE(files->FileExists("c:\\f\\a.txt"));
  MakeReadOnly("f/a.txt");
  EXPECT_EQ(AttrOf("c:\\f\\a.txt"), faReadOnly | faArchive);
}

TEST_F(ContractTest, SetFileAttrReportsCodes) {
  drives.WriteFile('c', "f");
  const struct {
    const char* path;
    int code;
  } cases[] = {
      {"c:\\none.txt", -dos::kFileNotFound},
      {"c:\\none\\a.txt", -dos::kPathNotFound},
      {"c:\\f\\", -dos::kPathNotFound},
      {"c:\\nul", -dos::kAccessDenied},
      {"q:\\a.txt", -dos::kInvalidDrive},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files->SetFileAttr(c.path, faArchive), c.code) << c.path;
  }
  drives.RemoveDrive('d');
  EXPECT_EQ(files->SetFileAttr("d:\\a.txt", faArchive), -dos::kNotReady);
}

TEST_F(ContractTest, RevertPutsBackWhatTheLastResetChanged) {
  drives.WriteFile('c', "ro.txt");
  MakeReadOnly("ro.txt");
  drives.WriteFile('c', "hid.txt");
  SetAttrElsewhere("c:\\hid.txt", faHidden | faSysFile);
  const int ro = AttrOf("c:\\ro.txt");
  for (const char* path : {"c:\\ro.txt", "c:\\hid.txt"}) {
    SCOPED_TRACE(path);
    const int before = AttrOf(path);
    ASSERT_EQ(files->SetFileAttr(path, faArchive), 0);
    EXPECT_EQ(AttrOf(path), faArchive);
    EXPECT_EQ(files->RevertFileAttr(path), 0);
    EXPECT_EQ(AttrOf(path), before);
    EXPECT_EQ(files->RevertFileAttr(path), 0);  // nothing left to undo
    EXPECT_EQ(AttrOf(path), before);
  }
  EXPECT_EQ(Plain(ro), faReadOnly);
  // Without a reset of its own there is nothing to put back.
  drives.WriteFile('c', "plain.txt");
  const int plain = AttrOf("c:\\plain.txt");
  EXPECT_EQ(files->RevertFileAttr("c:\\plain.txt"), 0);
  EXPECT_EQ(AttrOf("c:\\plain.txt"), plain);
}

TEST_F(ContractTest, RevertLeavesAChangeThatCameAfterTheReset) {
  drives.WriteFile('c', "a.txt");
  MakeReadOnly("a.txt");
  ASSERT_EQ(files->SetFileAttr("c:\\a.txt", faArchive), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a new tick
  SetAttrElsewhere("c:\\a.txt", faHidden);
  EXPECT_EQ(files->RevertFileAttr("c:\\a.txt"), 0);
  EXPECT_EQ(AsSet(AttrOf("c:\\a.txt")), AsSet(faHidden));
}

// --- Drives and directories -----------------------------------------------

TEST_F(ContractTest, ChDirKeepsOneDirectoryPerDrive) {
  drives.MakeFolder('c', "work/old");
  drives.MakeFolder('d', "data");
  drives.WriteFile('c', "file.txt");
  EXPECT_EQ(files->Drives(), (std::vector<char>{'c', 'd'}));
  EXPECT_EQ(files->CurrentDrive(), 'c');
  EXPECT_EQ(files->GetDir(0), "C:\\");
  files->ChDir("c:\\work\\old\\");
  files->ChDir("d:\\data");
  EXPECT_EQ(files->CurrentDrive(), 'd');
  EXPECT_EQ(files->GetDir('c'), "C:\\work\\old");
  EXPECT_EQ(files->GetDir('D'), "D:\\data");
  files->ChDir("c:");  // only the drive
  EXPECT_EQ(files->CurrentDrive(), 'c');
  EXPECT_EQ(files->GetDir(0), "C:\\work\\old");
  files->ChDir("..");
  EXPECT_EQ(files->GetDir(0), "C:\\work");
  files->ChDir("d:..");  // a drive letter makes that drive current too
  EXPECT_EQ(files->CurrentDrive(), 'd');
  EXPECT_EQ(files->GetDir('d'), "D:\\");
  EXPECT_EQ(files->GetDir('c'), "C:\\work");
  files->ChDir("C:");
  files->ChDir("\\");
  EXPECT_EQ(files->GetDir(0), "C:\\");
  const struct {
    const char* path;
    int code;
  } refusals[] = {
      {"c:\\none", dos::kPathNotFound},
      {"c:\\file.txt", dos::kPathNotFound},
      {"q:\\", dos::kInvalidDrive},
      {"", dos::kPathNotFound},
  };
  for (const auto& r : refusals) EXPECT_EQ(ChDirCode(r.path), r.code) << r.path;
  EXPECT_EQ(IOErrorCodeOf([&] { files->GetDir('q'); }), dos::kInvalidDrive);
  drives.RemoveDrive('d');
  EXPECT_EQ(ChDirCode("d:"), dos::kNotReady);
  EXPECT_EQ(ChDirCode("d:\\"), dos::kNotReady);
  EXPECT_EQ(files->CurrentDrive(), 'c');
  EXPECT_EQ(files->Drives(), (std::vector<char>{'c', 'd'}));
}

TEST_F(ContractTest, StartsInTheProcesssCurrentDirectory) {
  drives.MakeFolder('c', "work/メモ");
  const fs::path saved = fs::current_path();
  fs::current_path(drives.FsPath('c', "work/メモ"));
  auto inside = drives.MakeServices();
  fs::current_path(drives.FsPath('d'));  // not on c:
  auto elsewhere = drives.MakeServices();
  fs::current_path(saved);
  EXPECT_EQ(inside->CurrentDrive(), 'c');
  EXPECT_EQ(inside->GetDir(0), "C:\\work\\" + Sjis("メモ"));
  EXPECT_EQ(elsewhere->GetDir(0), "C:\\");
}

TEST_F(ContractTest, RmDirRefusesAsDosDoes) {
  drives.WriteFile('c', "full/a.txt");
  drives.MakeFolder('c', "cur");
  drives.MakeFolder('d', "other");
  drives.MakeFolder('c', "empty");
  drives.WriteFile('c', "file.txt");
  files->ChDir("d:\\other");  // current dir of d:, and d: current
  files->ChDir("c:\\cur");    // current dir of c:, c: current
  const struct {
    const char* path;
    int code;
  } refusals[] = {
      {"c:\\full", dos::kAccessDenied},  // not empty
      {"c:\\cur", dos::kCurrentDirectory},
      {"d:\\other", dos::kCurrentDirectory},  // of another drive
      {"c:\\none", dos::kPathNotFound},
      {"c:\\file.txt", dos::kPathNotFound},
      {"c:\\", dos::kAccessDenied},
      {"q:\\x", dos::kInvalidDrive},
  };
  for (const auto& r : refusals) EXPECT_EQ(RmDirCode(r.path), r.code) << r.path;
  EXPECT_TRUE(OnDisk("full/a.txt"));
  EXPECT_TRUE(fs::exists(drives.FsPath('d', "other")));
  EXPECT_TRUE(OnDisk("cur"));
  EXPECT_EQ(RmDirCode("c:\\empty\\"), 0);
  EXPECT_FALSE(OnDisk("empty"));
  files->ChDir("\\");
  EXPECT_EQ(RmDirCode("c:\\CUR"), 0);
  EXPECT_FALSE(OnDisk("cur"));
}

// --- Reading --------------------------------------------------------------

TEST_F(ContractTest, ReadsWholeAndShortBlocks) {
  drives.WriteFile('c', "a.bin", std::string(40000, 'x'));
  FileHandle h = files->OpenRead("c:\\a.bin");
  EXPECT_EQ(files->FileSize(h), 40000);
  EXPECT_EQ(files->IdentifyOpen(h), files->Identify("c:\\a.bin"));
  std::vector<char> buffer(32768);
  EXPECT_FALSE(files->Eof(h));
  EXPECT_EQ(files->BlockRead(h, buffer.data(), buffer.size()), 32768u);
  EXPECT_FALSE(files->Eof(h));
  EXPECT_EQ(files->BlockRead(h, buffer.data(), buffer.size()), 40000u - 32768u);
  EXPECT_TRUE(files->Eof(h));
  EXPECT_EQ(files->BlockRead(h, buffer.data(), buffer.size()), 0u);
  files->Close(h);
  EXPECT_EQ(IOErrorCodeOf([&] { files->Close(h); }), dos::kInvalidHandle);
  EXPECT_EQ(IOErrorCodeOf([&] { files->FileSize(12345); }),
            dos::kInvalidHandle);

  drives.WriteFile('c', "empty");
  h = files->OpenRead("c:\\empty");
  EXPECT_TRUE(files->Eof(h));
  files->Close(h);
}

TEST_F(ContractTest, ReadsReadOnlyHiddenAndSystemFiles) {
  drives.WriteFile('c', "ro.txt", "ro");
  MakeReadOnly("ro.txt");
  drives.WriteFile('c', "hs.txt", "hs");
  SetAttrElsewhere("c:\\hs.txt", faHidden | faSysFile);
  EXPECT_EQ(ReadAllThrough(*files, "c:\\ro.txt"), "ro");
  EXPECT_EQ(ReadAllThrough(*files, "c:\\hs.txt"), "hs");
}

TEST_F(ContractTest, SizesAreSixtyFourBit) {
  const int64_t size = (int64_t{4} << 30) + 5;
  drives.WriteSparseFile('c', "big.bin", size);
  FileHandle h = files->OpenRead("c:\\big.bin");
  EXPECT_EQ(files->FileSize(h), size);
  files->Close(h);
  SearchRec rec;
  ASSERT_EQ(files->FindFirst("c:\\*.*", 0, rec), 0);
  EXPECT_EQ(rec.size, size);
  files->FindClose(rec);
  EXPECT_EQ(files->Identify("c:\\big.bin").value_or(FileIdentity{}).size, size);
}

TEST_F(ContractTest, OpenRefusals) {
  drives.MakeFolder('c', "dir");
  drives.WriteFile('c', "f");
  const struct {
    const char* path;
    int code;
  } cases[] = {
      {"c:\\none.txt", dos::kFileNotFound},
      {"c:\\none\\a.txt", dos::kPathNotFound},
      {"c:\\f\\", dos::kPathNotFound},
      {"c:\\f\\x", dos::kPathNotFound},
      {"c:\\dir", dos::kAccessDenied},
      {"q:\\a.txt", dos::kInvalidDrive},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenCode(c.path), c.code) << c.path;
  drives.RemoveDrive('d');
  EXPECT_EQ(OpenCode("d:\\a.txt"), dos::kNotReady);
}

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

// --- Identity -------------------------------------------------------------

TEST_F(ContractTest, SameFileByIdentity) {
  drives.WriteFile('c', "a.txt", "same");
  drives.WriteFile('c', "b.txt", "same");
  fs::create_hard_link(drives.FsPath('c', "a.txt"),
                       drives.FsPath('c', "hard.txt"));
  EXPECT_TRUE(files->SameFile("c:\\a.txt", "C:\\A.TXT"));
  EXPECT_TRUE(files->SameFile("c:\\a.txt", "c:\\hard.txt"));
  EXPECT_FALSE(files->SameFile("c:\\a.txt", "c:\\b.txt"));
  EXPECT_FALSE(files->SameFile("c:\\a.txt", "c:\\none.txt"));
  const std::optional<FileIdentity> id = files->Identify("c:\\a.txt");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size, 4);
  EXPECT_EQ(files->Identify("c:\\hard.txt"), id);
  EXPECT_NE(files->Identify("c:\\b.txt"), id);
  EXPECT_FALSE(files->Identify("c:\\none.txt"));
  EXPECT_FALSE(files->Identify("c:\\nul"));
}

TEST_F(ContractTest, IdentityChangesWithTheFile) {
  drives.WriteFile('c', "a.txt", "one");
  const fs::path at = drives.FsPath('c', "a.txt");
  fs::last_write_time(at, fs::last_write_time(at) - std::chrono::hours(1));
  const std::optional<FileIdentity> before = files->Identify("c:\\a.txt");
  ASSERT_TRUE(before);
  drives.WriteFile('c', "a.txt", "two");
  const std::optional<FileIdentity> after = files->Identify("c:\\a.txt");
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->device, before->device);
  EXPECT_EQ(after->inode, before->inode);
}

// An open file's identity is the file's as it is now: a write by another
// program since the open, or since a read, shows at the next look (an
// implementation may answer the first look with its open's own, but not
// once the file has been read).
TEST_F(ContractTest, IdentifyOpenTellsTheFileAsItIsNow) {
  drives.WriteFile('c', "a.txt", "1234");
  const fs::path host = drives.FsPath('c', "a.txt");
  for (const bool read_first : {false, true}) {
    SCOPED_TRACE(read_first ? "read before the look" : "looked before a read");
    const FileHandle h = files->OpenRead("c:\\a.txt");
    const int64_t size_at_open = files->IdentifyOpen(h).size;
    if (read_first) {
      char buffer[4];
      EXPECT_EQ(files->BlockRead(h, buffer, sizeof buffer), 4u);
    }
    std::ofstream(host, std::ios::app | std::ios::binary) << "5";
    EXPECT_EQ(files->IdentifyOpen(h).size, size_at_open + 1);
    files->Close(h);
  }
  // Opened, written, read, then looked at first: the write shows.
  const FileHandle h = files->OpenRead("c:\\a.txt");
  std::ofstream(host, std::ios::app | std::ios::binary) << "6";
  char buffer[16];
  const size_t n = files->BlockRead(h, buffer, sizeof buffer);
  EXPECT_EQ(files->IdentifyOpen(h).size, static_cast<int64_t>(n));
  files->Close(h);
}

TEST_F(ContractTest, DosPathOfHostNamesAsListed) {
  drives.MakeFolder('c', "Work/メモ");
  drives.MakeFolder('c', "caf\xC3\xA9/x");
  EXPECT_EQ(files->DosPathOfHost(Host("Work/メモ")),
            "C:\\Work\\" + Sjis("メモ"));
  EXPECT_EQ(files->DosPathOfHost(Host("Work/メモ/")),
            "C:\\Work\\" + Sjis("メモ"));
  EXPECT_EQ(files->DosPathOfHost(Host("Work/./メモ")),
            "C:\\Work\\" + Sjis("メモ"));
  EXPECT_EQ(files->DosPathOfHost(drives.HostPath('c')), "C:\\");
  EXPECT_EQ(files->DosPathOfHost(drives.HostPath('d')), "D:\\");
  EXPECT_FALSE(files->DosPathOfHost(Host("caf\xC3\xA9/x")));
  EXPECT_FALSE(files->DosPathOfHost(Host("none")));
  EXPECT_FALSE(files->DosPathOfHost(Host("Work/..")));
  EXPECT_FALSE(files->DosPathOfHost(Host("..")));
  EXPECT_FALSE(files->DosPathOfHost("relative/path"));
}

// The host entry of a DOS path, by the host's own letters: what a reader of
// the tool's JSON output is told of where a file lay.
TEST_F(ContractTest, HostPathOfNamesTheHostEntry) {
  drives.WriteFile('c', "Work/メモ/Note.txt", "x");
  const auto host_of = [&](const std::string& dos) -> std::optional<fs::path> {
    const std::optional<std::string> host = files->HostPathOf(dos);
    if (!host) return std::nullopt;
    return fs::path(std::u8string(host->begin(), host->end()));
  };
  const std::optional<fs::path> file =
      host_of("c:\\WORK\\" + Sjis("メモ") + "\\note.txt");
  ASSERT_TRUE(file);
  EXPECT_TRUE(fs::equivalent(*file, drives.FsPath('c', "Work/メモ/Note.txt")));
  EXPECT_EQ(file->filename(), fs::path("Note.txt"));
  const std::optional<fs::path> folder = host_of("c:\\work\\" + Sjis("メモ"));
  ASSERT_TRUE(folder);
  EXPECT_TRUE(fs::equivalent(*folder, drives.FsPath('c', "Work/メモ")));
  EXPECT_FALSE(files->HostPathOf("c:\\none.txt"));
  EXPECT_FALSE(files->HostPathOf("c:\\none\\a.txt"));
  EXPECT_FALSE(files->HostPathOf("c:\\nul"));
}

TEST_F(ContractTest, LongestDriveFolderWins) {
  drives.MakeFolder('c', "inner/x");
  DriveTable table = drives.Table();
  table['e'] = Host("inner");
  auto nested = MakeHostFileServices(table);
  EXPECT_EQ(nested->DosPathOfHost(Host("inner/x")), "E:\\x");
  EXPECT_EQ(nested->DosPathOfHost(Host("inner")), "E:\\");
  EXPECT_EQ(nested->DosPathOfHost(drives.HostPath('c')), "C:\\");
}

// --- Names ----------------------------------------------------------------

TEST_F(ContractTest, JapaneseNamesAppearInCp932) {
  drives.WriteFile('c', "メモ/X.TXT", "memo");
  drives.WriteFile('c', "表/X.TXT", "hyo");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory),
            (Names{Sjis("メモ"), Sjis("表")}));
  // 表 ends in 0x5C: the path has two components, not three.
  EXPECT_EQ(ReadAllThrough(*files, "c:\\" + Sjis("表") + "\\X.TXT"), "hyo");
  EXPECT_EQ(ReadAllThrough(*files, "c:\\" + Sjis("メモ") + "\\x.txt"), "memo");
  EXPECT_EQ(SearchNames(*files, "c:\\" + Sjis("表") + "\\*.*", 0),
            Names{"X.TXT"});
  files->ChDir("c:\\" + Sjis("表"));
  EXPECT_EQ(files->GetDir(0), "C:\\" + Sjis("表"));
  EXPECT_TRUE(files->SameFile("X.TXT", "c:\\" + Sjis("表") + "\\x.txt"));
}

TEST_F(ContractTest, LooksUpIgnoringLetterCase) {
  drives.WriteFile('c', "SubDir/MixedCase.Txt", "x");
  EXPECT_EQ(ReadAllThrough(*files, "c:\\subdir\\mixedcase.txt"), "x");
  EXPECT_EQ(ReadAllThrough(*files, "C:\\SUBDIR\\MIXEDCASE.TXT"), "x");
  EXPECT_EQ(SearchNames(*files, "c:\\SUBDIR\\MIXEDCASE.TXT", 0),
            Names{"MixedCase.Txt"});
  files->ChDir("c:\\subdir");
  EXPECT_EQ(files->GetDir('c'), "C:\\SubDir");
}

TEST_F(ContractTest, ListingIsSortedByDosNameBytes) {
  for (const char* name : {"ｱ", "~z", "b.txt", "ア.txt", "_x", "B1.txt", "0"}) {
    drives.WriteFile('c', name);
  }
  // 0x30 < 0x42 < 0x5F < 0x62 < 0x7E < 0x83 (ア) < 0xB1 (ｱ).
  EXPECT_EQ(
      SearchNames(*files, "c:\\*.*", 0),
      (Names{"0", "B1.txt", "_x", "b.txt", "~z", Sjis("ア.txt"), Sjis("ｱ")}));
}

TEST_F(ContractTest, SecondByteCaseCollides) {
  // 0x83 0x41 (ア) and 0x83 0x61 (ヂ) are one name to the run's case-blind
  // path test, so neither may be listed, on any file system.
  drives.WriteFile('c', "ア", "a");
  drives.WriteFile('c', *Cp932ToUtf8("\x83\x61"), "b");
  drives.WriteFile('c', "keep", "k");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", 0), Names{"keep"});
  EXPECT_EQ(OpenCode("c:\\" + Sjis("ア")), dos::kFileNotFound);
  EXPECT_EQ(EraseCode("c:\\\x83\x61"), dos::kFileNotFound);
  EXPECT_TRUE(OnDisk("ア"));
}

TEST_F(ContractTest, CaseCollidingNamesAreBothLeftOut) {
  if (kWindows) GTEST_SKIP() << "a Windows folder ignores letter case";
  drives.WriteFile('c', "dup.txt", "one");
  drives.WriteFile('c', "DUP.TXT", "two");
  drives.WriteFile('c', "Sub/inner.txt", "three");
  drives.MakeFolder('c', "SUB");
  drives.WriteFile('c', "keep.txt");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory), Names{"keep.txt"});
  for (const char* path : {"c:\\dup.txt", "c:\\DUP.TXT", "c:\\Dup.Txt"}) {
    EXPECT_EQ(OpenCode(path), dos::kFileNotFound) << path;
    EXPECT_EQ(EraseCode(path), dos::kFileNotFound) << path;
    EXPECT_FALSE(files->FileExists(path));
    EXPECT_FALSE(files->Identify(path));
    EXPECT_EQ(files->SetFileAttr(path, faArchive), -dos::kFileNotFound);
  }
  EXPECT_EQ(RmDirCode("c:\\SUB"), dos::kPathNotFound);
  EXPECT_EQ(ChDirCode("c:\\sub"), dos::kPathNotFound);
  EXPECT_EQ(OpenCode("c:\\Sub\\inner.txt"), dos::kPathNotFound);
  EXPECT_FALSE(files->DirectoryExists("c:\\Sub"));
  EXPECT_FALSE(files->DosPathOfHost(Host("Sub/inner.txt")));
  EXPECT_TRUE(OnDisk("dup.txt"));
  EXPECT_TRUE(OnDisk("DUP.TXT"));
  EXPECT_TRUE(OnDisk("SUB"));
}

TEST_F(ContractTest, DotDotNeverLeavesTheDrive) {
  drives.WriteFile('c', "../outside.txt", "secret");  // beside c's folder
  drives.WriteFile('d', "x.txt", "d");
  for (const char* path :
       {"c:\\..\\outside.txt", "c:..\\outside.txt", "\\..\\..\\outside.txt"}) {
    EXPECT_EQ(OpenCode(path), dos::kFileNotFound) << path;
  }
  EXPECT_EQ(OpenCode("c:\\..\\d\\x.txt"), dos::kPathNotFound);
  files->ChDir("c:\\..\\..");
  EXPECT_EQ(files->GetDir('c'), "C:\\");
}

TEST_F(ContractTest, PathsAreNeverCut) {
  // A path far beyond 79, 255 and 260 bytes; the two files differ only at
  // its end.
  std::string host_folder, dos_folder = "c:";
  for (int i = 0; i < 12; ++i) {
    const std::string name = "folder_with_a_long_name_" + std::to_string(i);
    host_folder += name + "/";
    dos_folder += "\\" + name;
  }
  drives.WriteFile('c', host_folder + "A.TXT", "a");
  drives.WriteFile('c', host_folder + "B.TXT", "b");
  ASSERT_GT(dos_folder.size(), 300u);
  EXPECT_EQ(ReadAllThrough(*files, dos_folder + "\\B.TXT"), "b");
  files->Erase(dos_folder + "\\B.TXT");
  EXPECT_EQ(SearchNames(*files, dos_folder + "\\*.*", 0), Names{"A.TXT"});
  files->ChDir(dos_folder);
  EXPECT_EQ(files->GetDir(0), "C" + dos_folder.substr(1));
  EXPECT_EQ(files->DosPathOfHost(Host(host_folder + "A.TXT")),
            "C" + dos_folder.substr(1) + "\\A.TXT");
}

// Host names that must not appear in DOS, each with the cause the left-out
// observer is told, and whether the host's file system can hold it.
struct LeftOutName {
  const char* host_name;
  LeftOutCause cause;
  bool windows_holds;
};
const LeftOutName kLeftOutNames[] = {
    {"caf\xC3\xA9", LeftOutCause::kNoShiftJisForm, true},            // é
    {"smile\xF0\x9F\x98\x80", LeftOutCause::kNoShiftJisForm, true},  // emoji
    // ‾ and ¥: what a loose conversion would make "~" and the separator.
    {"\xE2\x80\xBE.txt", LeftOutCause::kNoShiftJisForm, true},
    {"\xC2\xA5.txt", LeftOutCause::kNoShiftJisForm, true},
    {"x\xC2\xA5y", LeftOutCause::kNoShiftJisForm, true},
    {"broken\xFF", LeftOutCause::kNoShiftJisForm, false},  // not UTF-8
    {"a:b", LeftOutCause::kForbiddenName, false},
    {"what?", LeftOutCause::kForbiddenName, false},
    {"a*b", LeftOutCause::kForbiddenName, false},
    {"a<b", LeftOutCause::kForbiddenName, false},
    {"a|b", LeftOutCause::kForbiddenName, false},
    {"tab\tname", LeftOutCause::kForbiddenName, false},
    {"caf\xC3\xA9:", LeftOutCause::kForbiddenName, false},  // forbidden wins
    {"a\\b", LeftOutCause::kForbiddenName, false},
    {"NuL", LeftOutCause::kForbiddenName, true},
    {"README", LeftOutCause::kCaseCollision, false},
    {"readme", LeftOutCause::kCaseCollision, false},
};

// Makes a file of the name in `folder` (a relative host path), as the host
// allows it: a name that is a device on Windows only in its "\\?\" form.
void MakeNamed(TempDrives& drives, const std::string& folder,
               const std::string& name) {
  const fs::path at = ExtendedFsPath(drives.HostPath('c', folder + "/" + name));
  std::ofstream(at) << "trap";
  ASSERT_TRUE(fs::exists(at)) << name;
}

class ContractLeftOutTest : public ContractTest {
 protected:
  void SetUp() override {
    files->SetLeftOutObserver([this](const LeftOutEntry& entry) {
      EXPECT_TRUE(told.emplace(entry.host_path, entry.cause).second)
          << entry.host_path << " told twice by one search";
    });
  }
  using Told = std::map<std::string, LeftOutCause>;  // host path -> cause
  // What a search for `pattern` tells, the search itself run to its end.
  Told ToldBy(const std::string& pattern, int attr = faAnyFile) {
    told.clear();
    SearchNames(*files, pattern, attr);
    return told;
  }
  Told told;
};

TEST_F(ContractLeftOutTest, LeftOutNamesAreToldAndNeverReached) {
  drives.WriteFile('c', "work/ok.txt", "ok");
  drives.MakeFolder('c', "work/sub");
  Told expected;
  int skipped = 0;
  for (const LeftOutName& n : kLeftOutNames) {
    if (kWindows && !n.windows_holds) {
      ++skipped;
      continue;
    }
    MakeNamed(drives, "work", n.host_name);
    expected[Host(std::string("work/") + n.host_name)] = n.cause;
  }
  // Whatever the pattern and the attributes: the folder was listed.
  const struct {
    const char* pattern;
    int attr;
  } searches[] = {{"c:\\work\\*.*", faAnyFile},
                  {"c:\\work\\*.zzz", 0},
                  {"c:\\work\\o?.txt", faDirectory}};
  for (const auto& search : searches) {
    SCOPED_TRACE(search.pattern);
    EXPECT_EQ(ToldBy(search.pattern, search.attr), expected);
  }
  // The view holds only the names DOS may see; the names as DOS would spell
  // them reach nothing: the overline's loose form "~.txt" names no file,
  // "nul" is the device, never the host file, and "x¥y" is no path x\y.
  told.clear();
  EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", faAnyFile),
            (Names{".", "..", "ok.txt", "sub"}));
  told.clear();
  EXPECT_EQ(OpenCode("c:\\work\\~.txt"), dos::kFileNotFound);
  EXPECT_EQ(EraseCode("c:\\work\\~.txt"), dos::kFileNotFound);
  EXPECT_EQ(OpenCode("c:\\work\\x\\y"), dos::kPathNotFound);
  EXPECT_EQ(ReadAllThrough(*files, "c:\\work\\nul"), "");
  EXPECT_EQ(EraseCode("c:\\work\\NUL"), dos::kAccessDenied);
  for (const auto& [host_path, cause] : expected) {
    EXPECT_FALSE(files->DosPathOfHost(host_path)) << host_path;
  }
  EXPECT_EQ(told, Told{});  // none of these lists a folder for the caller
  for (const LeftOutName& n : kLeftOutNames) {
    if (kWindows && !n.windows_holds) continue;
    EXPECT_TRUE(
        fs::exists(ExtendedFsPath(Host(std::string("work/") + n.host_name))))
        << n.host_name;
  }
  if (skipped > 0) {
    std::cout << "[ NOTE     ] " << skipped
              << " names left out here: Windows holds no name with a byte DOS "
                 "forbids, none that is not UTF-16, and no two that differ "
                 "in letter case alone\n";
  }
}

TEST_F(ContractLeftOutTest, OnlyWildcardSearchesTellAndOnlyOfTheirFolder) {
  drives.WriteFile('c', "work/kept.txt");
  drives.WriteFile('c', "work/caf\xC3\xA9");
  drives.WriteFile('c', "work/sub/inner.txt");
  drives.WriteFile('c', "work/sub/smile\xF0\x9F\x98\x80");
  // Calls that resolve paths through the folder, or look at one name of it,
  // list no folder for the caller.
  SearchRec rec;
  EXPECT_EQ(files->FindFirst("c:\\work\\kept.txt", faAnyFile, rec), 0);
  files->FindClose(rec);
  EXPECT_TRUE(files->FileExists("c:\\work\\kept.txt"));
  EXPECT_TRUE(files->DirectoryExists("c:\\work\\sub"));
  EXPECT_TRUE(files->Identify("c:\\work\\sub\\inner.txt").has_value());
  files->Close(files->OpenRead("c:\\work\\sub\\inner.txt"));
  files->ChDir("c:\\work\\sub");
  EXPECT_TRUE(files->DosPathOfHost(Host("work/sub")).has_value());
  EXPECT_EQ(told, Told{});
  // A search below the folder tells only of the folder it lists.
  const Told sub = {
      {Host("work/sub/smile\xF0\x9F\x98\x80"), LeftOutCause::kNoShiftJisForm}};
  EXPECT_EQ(ToldBy("c:\\work\\sub\\*.*"), sub);
  EXPECT_EQ(ToldBy("*.*"), sub);  // the current directory, c:\work\sub
}

TEST_F(ContractLeftOutTest, EachSearchTellsTheFolderAsItIsThen) {
  drives.WriteFile('c', "work/caf\xC3\xA9");
  drives.WriteFile('c', "work/smile\xF0\x9F\x98\x80");
  const Told all = {
      {Host("work/caf\xC3\xA9"), LeftOutCause::kNoShiftJisForm},
      {Host("work/smile\xF0\x9F\x98\x80"), LeftOutCause::kNoShiftJisForm}};
  EXPECT_EQ(ToldBy("c:\\work\\*.*"), all);
  EXPECT_EQ(ToldBy("c:\\work\\*.*"), all);  // told again by the next search
  // Gone entries are not told.
  fs::remove(drives.FsPath('c', "work/caf\xC3\xA9"));
  fs::remove(drives.FsPath('c', "work/smile\xF0\x9F\x98\x80"));
  EXPECT_EQ(ToldBy("c:\\work\\*.*"), Told{});
  // An entry that comes is told at the next search.
  drives.WriteFile('c', "work/na\xC3\xAFve");
  EXPECT_EQ(ToldBy("c:\\work\\*.*"),
            (Told{{Host("work/na\xC3\xAFve"), LeftOutCause::kNoShiftJisForm}}));
  // An empty observer ends the telling.
  files->SetLeftOutObserver({});
  EXPECT_EQ(ToldBy("c:\\work\\*.*"), Told{});
}

}  // namespace
}  // namespace dupereap::testing
