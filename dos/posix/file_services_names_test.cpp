// The DOS view's names: CP932 round trip, left-out names, case-blind lookup
// and collisions, links and FIFOs, pseudo file systems, listing order.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "text/cp932.h"
#include "dos/dos_error.h"
#include "dos/view/pseudo_mounts.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::IOErrorCodeOf;
using testing::ReadAllThrough;
using testing::SearchNames;
using testing::TempDrives;
using Names = std::vector<std::string>;

class FileServicesNamesTest : public ::testing::Test {
 protected:
  // The code of the IOError the one-path operation `op` raises on `path`.
  int CodeOf(void (FileServices::*op)(const std::string&),
             const std::string& path) {
    return IOErrorCodeOf([&] { ((*files).*op)(path); });
  }
  int OpenCode(const std::string& path) {
    return IOErrorCodeOf([&] { files->Close(files->OpenRead(path)); });
  }

  TempDrives drives;
  std::unique_ptr<FileServices> files = drives.MakeServices();
};

TEST_F(FileServicesNamesTest, JapaneseNamesAppearInCp932) {
  drives.WriteFile('c', "メモ/X.TXT", "memo");
  drives.WriteFile('c', "表/X.TXT", "hyo");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory),
            (Names{Sjis("メモ"), Sjis("表")}));
  // 表 ends in 0x5C: the path has two components, not three.
  EXPECT_EQ(ReadAllThrough(*files, "c:\\" + Sjis("表") + "\\X.TXT"), "hyo");
  EXPECT_EQ(ReadAllThrough(*files, "c:\\" + Sjis("メモ") + "\\x.txt"), "memo");
  EXPECT_EQ(SearchNames(*files, "c:\\" + Sjis("表") + "\\*.*", 0),
            Names{"X.TXT"});
}

TEST_F(FileServicesNamesTest, LeftOutNamesAreNeverReached) {
  // Each host name, none of which may appear in DOS, next to a file that
  // does.
  const char* host_names[] = {"caf\xC3\xA9",  "\xE2\x80\xBE.txt",
                              "\xC2\xA5.txt", "\xFF\xFE",
                              "a*b",          "a?b",
                              "a<b",          "a|b",
                              "a:b",          "tab\there",
                              "nul",          "NUL"};
  drives.WriteFile('c', "ok.txt", "ok");
  for (const char* name : host_names) drives.WriteFile('c', name, "trap");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faAnyFile),
            (Names{"DRIVE_C", "ok.txt"}));
  EXPECT_EQ(SearchNames(*files, "c:\\*", 0), Names{"ok.txt"});
  // The names as DOS would spell them reach nothing: the OVERLINE file's
  // CP932 bytes name a "~.txt" file, which does not exist; "nul" is the
  // device, never the host file.
  const std::string tilde = "c:\\~.txt";
  EXPECT_EQ(OpenCode(tilde), dos::kFileNotFound);
  EXPECT_EQ(CodeOf(&FileServices::Erase, tilde), dos::kFileNotFound);
  EXPECT_EQ(ReadAllThrough(*files, "c:\\nul"), "");
  EXPECT_EQ(CodeOf(&FileServices::Erase, "c:\\NUL"), dos::kAccessDenied);
  for (const char* name : host_names) {
    EXPECT_TRUE(std::filesystem::exists(drives.HostPath('c', name))) << name;
  }
}

TEST_F(FileServicesNamesTest, BackslashInAHostNameSplitsNothing) {
  drives.WriteFile('c', "a/b", "real");
  drives.WriteFile('c', "a\\b", "trap");
  EXPECT_EQ(ReadAllThrough(*files, "c:\\a\\b"), "real");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory), Names{"a"});
}

TEST_F(FileServicesNamesTest, LooksUpIgnoringLetterCase) {
  drives.WriteFile('c', "SubDir/MixedCase.Txt", "x");
  EXPECT_EQ(ReadAllThrough(*files, "c:\\subdir\\mixedcase.txt"), "x");
  EXPECT_EQ(ReadAllThrough(*files, "C:\\SUBDIR\\MIXEDCASE.TXT"), "x");
  EXPECT_EQ(SearchNames(*files, "c:\\SUBDIR\\MIXEDCASE.TXT", 0),
            Names{"MixedCase.Txt"});
  files->ChDir("c:\\subdir");
  EXPECT_EQ(files->GetDir('c'), "C:\\SubDir");
}

TEST_F(FileServicesNamesTest, CaseCollidingNamesAreBothLeftOut) {
  drives.WriteFile('c', "dup.txt", "one");
  drives.WriteFile('c', "DUP.TXT", "two");
  drives.WriteFile('c', "Sub/inner.txt", "three");
  drives.MakeFolder('c', "SUB");
  drives.WriteFile('c', "keep.txt");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory), Names{"keep.txt"});
  for (const char* path : {"c:\\dup.txt", "c:\\DUP.TXT", "c:\\Dup.Txt"}) {
    EXPECT_EQ(OpenCode(path), dos::kFileNotFound) << path;
    EXPECT_EQ(CodeOf(&FileServices::Erase, path), dos::kFileNotFound);
    EXPECT_FALSE(files->FileExists(path));
    EXPECT_FALSE(files->Identify(path));
    EXPECT_EQ(files->SetFileAttr(path, faArchive), -dos::kFileNotFound);
  }
  EXPECT_EQ(CodeOf(&FileServices::RmDir, "c:\\SUB"), dos::kPathNotFound);
  EXPECT_EQ(CodeOf(&FileServices::ChDir, "c:\\sub"), dos::kPathNotFound);
  EXPECT_EQ(OpenCode("c:\\Sub\\inner.txt"), dos::kPathNotFound);
  EXPECT_FALSE(files->DirectoryExists("c:\\Sub"));
  EXPECT_TRUE(std::filesystem::exists(drives.HostPath('c', "dup.txt")));
  EXPECT_TRUE(std::filesystem::exists(drives.HostPath('c', "DUP.TXT")));
  EXPECT_TRUE(std::filesystem::exists(drives.HostPath('c', "SUB")));
}

TEST_F(FileServicesNamesTest, SecondByteCaseCollides) {
  // 0x83 0x41 (ア) and 0x83 0x61 (ヂ) are one name to the run's case-blind
  // path test, so neither may be listed.
  drives.WriteFile('c', "ア", "a");
  drives.WriteFile('c', *Cp932ToUtf8("\x83\x61"), "b");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", 0), Names{});
}

TEST_F(FileServicesNamesTest, LinksFifosAndSocketsAreLeftOut) {
  drives.WriteFile('c', "target.txt", "t");
  drives.MakeFolder('c', "dir");
  ASSERT_EQ(symlink("target.txt", drives.HostPath('c', "link.txt").c_str()), 0);
  ASSERT_EQ(symlink("dir", drives.HostPath('c', "linkdir").c_str()), 0);
  ASSERT_EQ(symlink("/etc", drives.HostPath('c', "out").c_str()), 0);
  ASSERT_EQ(mkfifo(drives.HostPath('c', "fifo").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock_path = drives.HostPath('c', "sock");
  if (sock_path.size() < sizeof addr.sun_path) {
    std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
    bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  close(sock);
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faAnyFile),
            (Names{"DRIVE_C", "dir", "target.txt"}));
  for (const char* path : {"c:\\link.txt", "c:\\fifo", "c:\\sock"}) {
    EXPECT_EQ(OpenCode(path), dos::kFileNotFound) << path;  // and no hang
    EXPECT_EQ(CodeOf(&FileServices::Erase, path), dos::kFileNotFound);
  }
  EXPECT_EQ(CodeOf(&FileServices::ChDir, "c:\\linkdir"), dos::kPathNotFound);
  EXPECT_EQ(OpenCode("c:\\out\\passwd"), dos::kPathNotFound);
  EXPECT_EQ(CodeOf(&FileServices::RmDir, "c:\\linkdir"), dos::kPathNotFound);
  EXPECT_TRUE(std::filesystem::is_symlink(drives.HostPath('c', "link.txt")));
}

TEST_F(FileServicesNamesTest, DotDotNeverLeavesTheDrive) {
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

TEST_F(FileServicesNamesTest, ListingIsSortedByDosNameBytes) {
  for (const char* name : {"ｱ", "~z", "b.txt", "ア.txt", "_x", "B1.txt", "0"}) {
    drives.WriteFile('c', name);
  }
  // 0x30 < 0x42 < 0x5F < 0x62 < 0x7E < 0x83 (ア) < 0xB1 (ｱ).
  EXPECT_EQ(
      SearchNames(*files, "c:\\*.*", 0),
      (Names{"0", "B1.txt", "_x", "b.txt", "~z", Sjis("ア.txt"), Sjis("ｱ")}));
}

TEST_F(FileServicesNamesTest, PathsAreNeverCut) {
  // A path far beyond 79 and 255 bytes; the two files differ only at its end.
  std::string host_folder, dos_folder = "c:";
  for (int i = 0; i < 12; ++i) {
    std::string name = "folder_with_a_long_name_" + std::to_string(i);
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
}

// The characters that Linux writes in their JIS form and Windows in another
// one, both of which CP932 turns into one byte pair: the JIS form, its twin,
// and the pair.
struct JisTwin {
  const char* jis;
  const char* twin;
  const char* pair;
};
const JisTwin kJisTwins[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E", "\x81\x60"},  // 〜 WAVE DASH, ～
    {"\xE2\x88\x92", "\xEF\xBC\x8D", "\x81\x7C"},  // − MINUS SIGN, －
    {"\xE2\x80\x94", "\xE2\x80\x95", "\x81\x5C"},  // — EM DASH, ―
    {"\xE2\x80\x96", "\xE2\x88\xA5", "\x81\x61"},  // ‖ DOUBLE VERTICAL LINE, ∥
    {"\xC2\xA2", "\xEF\xBF\xA0", "\x81\x91"},      // ¢ CENT SIGN, ￠
    {"\xC2\xA3", "\xEF\xBF\xA1", "\x81\x92"},      // £ POUND SIGN, ￡
    {"\xC2\xAC", "\xEF\xBF\xA2", "\x81\xCA"},      // ¬ NOT SIGN, ￢
};

TEST_F(FileServicesNamesTest, JisFormsAndTheirTwinsAppearUnderTheirBytePair) {
  // Each form alone in its own folder, itself named with the form: found,
  // read back and erased through the pair, on the host under its own name.
  struct Row {
    std::string form, pair;
  };
  std::vector<Row> rows;
  for (const JisTwin& t : kJisTwins) {
    rows.push_back({t.jis, t.pair});
    rows.push_back({t.twin, t.pair});
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const std::string n = std::to_string(i);
    const std::string host_folder = "r" + n + r.form;
    const std::string host_file = host_folder + "/" + r.form + "x.jpg";
    const std::string bytes = "photo " + n + std::string(i, '\xFF');
    drives.WriteFile('c', host_file, bytes);
    const std::string dos_folder = "c:\\r" + n + r.pair;
    const std::string dos_file = dos_folder + "\\" + r.pair + "x.jpg";
    SCOPED_TRACE("row " + n + ": " + host_file);
    EXPECT_EQ(SearchNames(*files, dos_folder + "\\*.*", 0),
              Names{r.pair + "x.jpg"});
    EXPECT_TRUE(files->DirectoryExists(dos_folder));
    EXPECT_TRUE(files->FileExists(dos_file));
    EXPECT_TRUE(
        files->FileExists("C:\\R" + n + r.pair + "\\" + r.pair + "X.JPG"));
    EXPECT_EQ(ReadAllThrough(*files, dos_file), bytes);
    std::optional<FileIdentity> id = files->Identify(dos_file);
    ASSERT_TRUE(id);
    struct stat st;
    ASSERT_EQ(lstat(drives.HostPath('c', host_file).c_str(), &st), 0);
    EXPECT_EQ(id->inode, static_cast<uint64_t>(st.st_ino));
    EXPECT_EQ(files->DosPathOfHost(drives.HostPath('c', host_file)),
              "C:\\r" + n + r.pair + "\\" + r.pair + "x.jpg");
    files->Erase(dos_file);
    EXPECT_FALSE(std::filesystem::exists(drives.HostPath('c', host_file)));
    EXPECT_TRUE(std::filesystem::exists(drives.HostPath('c', host_folder)));
  }
}

TEST_F(FileServicesNamesTest, JisFormBesideItsTwinIsLeftOutWithIt) {
  // One folder holding both forms of a name: one DOS name for two host
  // files, so neither is listed. In two folders each form is found.
  struct Row {
    std::string jis, twin, pair;
  };
  std::vector<Row> rows;
  for (const JisTwin& t : kJisTwins) rows.push_back({t.jis, t.twin, t.pair});
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const std::string n = std::to_string(i);
    SCOPED_TRACE("row " + n + ": a" + r.jis + " / a" + r.twin);
    drives.WriteFile('c', "both" + n + "/a" + r.jis, "jis");
    drives.WriteFile('c', "both" + n + "/a" + r.twin, "twin");
    drives.WriteFile('c', "both" + n + "/keep.txt", "keep");
    drives.MakeFolder('c', "dirs" + n + "/b" + r.jis);
    drives.MakeFolder('c', "dirs" + n + "/B" + r.twin);
    drives.WriteFile('c', "jis" + n + "/a" + r.jis, "jis");
    drives.WriteFile('c', "twin" + n + "/a" + r.twin, "twin");
    const std::string both = "c:\\both" + n + "\\a" + r.pair;
    EXPECT_EQ(SearchNames(*files, "c:\\both" + n + "\\*.*", faDirectory),
              (Names{".", "..", "keep.txt"}));
    EXPECT_EQ(SearchNames(*files, "c:\\dirs" + n + "\\*.*", faDirectory),
              (Names{".", ".."}));
    EXPECT_EQ(OpenCode(both), dos::kFileNotFound);
    EXPECT_EQ(CodeOf(&FileServices::Erase, both), dos::kFileNotFound);
    EXPECT_FALSE(files->FileExists(both));
    EXPECT_FALSE(files->Identify(both));
    EXPECT_EQ(CodeOf(&FileServices::ChDir, "c:\\dirs" + n + "\\b" + r.pair),
              dos::kPathNotFound);
    EXPECT_FALSE(
        files->DosPathOfHost(drives.HostPath('c', "both" + n + "/a" + r.jis)));
    EXPECT_TRUE(std::filesystem::exists(
        drives.HostPath('c', "both" + n + "/a" + r.jis)));
    EXPECT_TRUE(std::filesystem::exists(
        drives.HostPath('c', "both" + n + "/a" + r.twin)));
    EXPECT_EQ(ReadAllThrough(*files, "c:\\jis" + n + "\\A" + r.pair), "jis");
    EXPECT_EQ(ReadAllThrough(*files, "c:\\twin" + n + "\\a" + r.pair), "twin");
  }
}

TEST_F(FileServicesNamesTest, JisFormAppearsOnceItsTwinIsGone) {
  drives.WriteFile('c', "\xE6\x97\x85\xE3\x80\x9C.jpg", "jis");   // 旅〜.jpg
  drives.WriteFile('c', "\xE6\x97\x85\xEF\xBD\x9E.jpg", "twin");  // 旅～.jpg
  const std::string dos = Sjis("旅～.jpg");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", 0), Names{});
  ASSERT_EQ(unlink(drives.HostPath('c', "旅～.jpg").c_str()), 0);
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", 0), Names{dos});
  EXPECT_EQ(ReadAllThrough(*files, "c:\\" + dos), "jis");
}

TEST_F(FileServicesNamesTest, YenSignStaysLeftOutBesideJisForms) {
  // In CP932 "x¥y" would be the path x\y, which names another file.
  drives.WriteFile('c', "x/y", "other");
  drives.WriteFile('c', "x\xC2\xA5y", "yen");
  drives.WriteFile('c', "\xE3\x80\x9C\xC2\xA5", "yen");  // 〜¥
  drives.WriteFile('c', "\xC2\xA5", "yen");
  drives.WriteFile('c', "\xC2\xA2", "cent");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory),
            (Names{"x", "\x81\x91"}));
  EXPECT_EQ(ReadAllThrough(*files, "c:\\x\\y"), "other");
  EXPECT_EQ(ReadAllThrough(*files, "c:\\\x81\x91"), "cent");
}

TEST(FileServicesPseudoFsTest, KernelFileSystemsAreLeftOutOfTheHostRoot) {
  std::set<std::string> mounts = PseudoMountPointsOfThisProcess();
  if (!mounts.count("/proc")) GTEST_SKIP() << "no /proc mount here";
  auto files = MakePosixFileServices(DefaultDriveTable());
  Names top = SearchNames(*files, "c:\\*.*", faAnyFile);
  for (const std::string& mount : mounts) {
    if (mount.find('/', 1) != std::string::npos) continue;  // top level only
    EXPECT_EQ(std::count(top.begin(), top.end(), mount.substr(1)), 0) << mount;
  }
  EXPECT_FALSE(files->DirectoryExists("c:\\proc"));
  EXPECT_FALSE(files->FileExists("c:\\proc\\self\\status"));
  EXPECT_FALSE(files->DosPathOfHost("/proc/self"));
  EXPECT_TRUE(files->DirectoryExists("c:\\tmp") ||
              !std::filesystem::is_directory("/tmp"));
}

}  // namespace
}  // namespace dupereap
