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
//
// Here: searches, attributes, drives and directories, reading; the erasures
// are file_services_contract_erasure_test.cpp, identities and names
// file_services_contract_names_test.cpp.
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

// --- Searches -------------------------------------------------------------

class ContractSearchTest : public ContractTest {
 protected:
  // Builds one small tree in c:\work that the tests of this class share: a file or folder for each
  // attribute that changes what a search shows. Of the files made here only plain.txt has bytes,
  // five of them, and the size check depends on that. The name lists below spell out this folder
  // in full, so an entry added here has to be added to them too.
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

// Hidden, system and directory widen a search: an entry that has one of these bits appears only if
// the mask asks for it. Read-only and archive never keep an entry out, so ro.txt and arch.txt are
// in every row. An entry with two such bits needs both: hidsub is missing under faDirectory alone
// and under faHidden alone, and appears under faDirectory | faHidden.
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
  // In a folder below the root, a search that asks for directories brings "." first, with the
  // directory attribute. The search is left after this one entry, so it has to be closed by hand.
  ASSERT_EQ(files->FindFirst("c:\\work\\*.*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.name, ".");
  EXPECT_EQ(Plain(rec.attr), faDirectory);
  files->FindClose(rec);
}

TEST_F(ContractSearchTest, VolumeLabelOnlyAtARootAndOnlyWhenAsked) {
  // Whether the host volume has a label depends on the machine, so the test takes what the label
  // search gives, none or one, and builds the expected list from it. Without a label, faAnyFile at
  // the root must give just "work"; with one, the label and "work". Neither list has "." or "..",
  // which a root does not show.
  const Names labels = SearchNames(*files, "c:\\*.*", faVolumeID);
  ASSERT_LE(labels.size(), 1u);
  Names everything = labels;
  everything.push_back("work");
  std::sort(everything.begin(), everything.end());
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faAnyFile), everything);
  // faDirectory alone must not bring the label, and below the root even faVolumeID finds none.
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory), Names{"work"});
  EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", faVolumeID), Names{});
}

TEST_F(ContractSearchTest, WildcardsHaveTheirDosMeanings) {
  for (const char* name : {"x", "x.txt", "x.c", "xy.txt", "a.x", "表.txt"}) {
    drives.WriteFile('c', std::string("wild/") + name);
  }
  // Searches give names in code page 932, while the fixture writes them in UTF-8, so the expected
  // name is converted. The second byte of this character in that code page is 0x5C, the same as a
  // backslash, so code that looks for separators byte by byte would cut the name in two.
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
  // A wildcard that matches nothing reports kNoMoreFiles, but a plain name that matches nothing
  // reports kFileNotFound, and a hidden file not asked for counts as not there. FindFirst returns
  // these codes negated. FindClose has to be harmless after a failed FindFirst too, as it runs
  // here for every row.
  for (const auto& c : cases) {
    EXPECT_EQ(files->FindFirst(c.pattern, c.attr, rec), c.code) << c.pattern;
    files->FindClose(rec);
  }
  // d: stays in the drive table but loses its host folder, so the code is kNotReady. The letter q:
  // is in no table, which gives kInvalidDrive instead.
  drives.RemoveDrive('d');
  EXPECT_EQ(files->FindFirst("d:\\*.*", 0, rec), -dos::kNotReady);
  ASSERT_EQ(files->FindFirst("c:\\work\\plain.txt", 0, rec), 0);
  EXPECT_EQ(files->FindNext(rec), -dos::kNoMoreFiles);
  files->FindClose(rec);
  files->FindClose(rec);  // twice, and on a search that found nothing
  EXPECT_EQ(files->FindNext(rec), -dos::kNoMoreFiles);
}

TEST_F(ContractSearchTest, RelativePatternsUseTheCurrentDirectory) {
  // The three patterns resolve in different ways: "*.*" in c:\work\sub itself, "..\p*.*" in its
  // parent, and "\work\r?.txt" from the root of the current drive.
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
  // The answers are those of a search with attribute 0: read-only and archive files exist, while
  // hidden files, system files and folders do not, though they are on the disk. A false therefore
  // doesn't mean that the name is free.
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
  // A hidden folder counts as missing, and a trailing backslash makes no difference. The bare "q:"
  // is true even though q: is not a drive of the table, so a true for a bare drive says nothing
  // about whether it can be used; "q:\work" is false.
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
  // The device is found in any letter case and on any drive, but only where the folder before it
  // exists: a missing folder or a file in its place gives false. With an extension, as in nul.txt,
  // it is an ordinary name and needs a real file.
  for (const auto& c : cases) {
    EXPECT_EQ(files->FileExists(c.path), c.exists) << c.path;
  }
  EXPECT_FALSE(files->DirectoryExists("c:\\work\\nul"));
  // The device reads as empty and refuses to be erased or to have its attributes set. It is not
  // even the same file as itself, so two paths to it never count as one file.
  EXPECT_EQ(ReadAllThrough(*files, "c:\\work\\nul"), "");
  EXPECT_EQ(EraseCode("c:\\work\\NUL"), dos::kAccessDenied);
  EXPECT_EQ(files->SetFileAttr("c:\\nul", faArchive), -dos::kAccessDenied);
  EXPECT_FALSE(files->SameFile("c:\\nul", "c:\\nul"));
  // d:\nul was found above; once the drive's folder is gone, the device goes with it.
  drives.RemoveDrive('d');
  EXPECT_FALSE(files->FileExists("d:\\nul"));
}

// --- Attributes -----------------------------------------------------------

TEST_F(ContractTest, SetFileAttrSetsTheByteAndExistenceFollows) {
  drives.WriteFile('c', "a.txt");
  drives.MakeFolder('c', "sub");
  // Hidden is what makes FileExists say no here, though the file is still on the disk, and the
  // erase is refused as well. After the attributes are set to 0 at the end, the same erase
  // succeeds.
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

  // The directory bit belongs to the entry and not to the byte being set: faHidden alone leaves
  // the folder reported as faDirectory | faHidden, and 0 only makes it visible again.
  EXPECT_EQ(files->SetFileAttr("c:\\sub", faHidden), 0);
  EXPECT_EQ(AttrOf("c:\\sub"), faDirectory | faHidden);
  EXPECT_FALSE(files->DirectoryExists("c:\\sub"));
  EXPECT_EQ(files->SetFileAttr("c:\\sub", 0), 0);
  EXPECT_TRUE(files->DirectoryExists("c:\\sub"));
}

TEST_F(ContractTest, AnotherProgramsChangeOfAttributesShowsAtOnce) {
  drives.WriteFile('c', "f/a.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // settled
  // Reading by plain name and by wildcard before the change gives the services the chance to keep
  // a view of the folder. If they then answered from a stale view, the checks after each change
  // would fail.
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
  // A missing last name gives kFileNotFound, a missing folder on the way kPathNotFound. The
  // trailing backslash in "c:\f\" asks for f as a folder, and as f is a file that is a path error
  // too.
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
  // Shows that the read-only bit was really there before the loop; without this, the loop could
  // pass with no read-only bit to put back.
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
  // The revert reports success but puts nothing back: the file keeps faHidden, the later change,
  // and gets neither its first read-only bit nor the archive bit of the reset.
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
  // Each drive remembers its own directory, so switching back to c: returns to C:\work\old. GetDir
  // takes 0 for the current drive, or a letter in either case.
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
  // The drive table doesn't change when a folder vanishes: d: is still listed but can't be
  // entered, and the refused ChDir leaves c: current.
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
  // The starting directory is taken when the services are made, so each instance is made while the
  // process stands in the folder in question. The process goes back before the checks, which shows
  // that later moves of it don't matter. Outside c:, even in the folder of d:, the start is C:\.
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
  // The order matters: each ChDir also switches the drive, so c: must come last. That makes
  // d:\other the directory of a drive that is not current, and it must be refused all the same.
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
  // Leaving the folder is all it takes: the same directory that was refused above can now be
  // removed.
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
  // The 40000 bytes come as one full block of 32768 and a short one of 7232. Eof turns true as
  // soon as the last byte is read, without waiting for a read that brings nothing, so an empty
  // file is at its end right after opening.
  EXPECT_EQ(files->BlockRead(h, buffer.data(), buffer.size()), 32768u);
  EXPECT_FALSE(files->Eof(h));
  EXPECT_EQ(files->BlockRead(h, buffer.data(), buffer.size()), 40000u - 32768u);
  EXPECT_TRUE(files->Eof(h));
  EXPECT_EQ(files->BlockRead(h, buffer.data(), buffer.size()), 0u);
  files->Close(h);
  // A closed handle is no longer valid: a second Close raises kInvalidHandle, as does a number
  // that was never handed out.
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
  // 4 GiB + 5 is 4294967301, whose low 32 bits are just 5, so a size cut to 32 bits anywhere on
  // the way would show up as 5. The open file, the search and the identity are each checked for
  // it.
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
  // A folder can be found but not opened, so "c:\dir" gives kAccessDenied, while using the file f
  // as a folder gives kPathNotFound with or without a name after it.
  for (const auto& c : cases) EXPECT_EQ(OpenCode(c.path), c.code) << c.path;
  drives.RemoveDrive('d');
  EXPECT_EQ(OpenCode("d:\\a.txt"), dos::kNotReady);
}

}  // namespace
}  // namespace dupereap::testing
