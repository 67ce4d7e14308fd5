// The contract of dos/file_services.h on the host's real services: the
// identities of files (SameFile, Identify, the host path and DOS path of an
// entry) and the names (CP932, letter case, the order of a listing, the
// names left out of the view and how they are told); see
// file_services_contract_test.cpp for how the fixtures are made.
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
