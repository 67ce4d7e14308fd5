// The DOS view's names as only the POSIX layer meets them: a backslash in a
// host name, links, FIFOs and sockets, the JIS forms of Linux's names and
// their twins, the yen sign beside them, the kernel's file systems. The
// names' DOS rules (CP932, left-out names, case-blind lookup and collisions,
// listing order, "..", long paths) are the contract's
// (dos/testing/file_services_contract_test.cpp).
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "text/cp932.h"
#include "dos/dos_error.h"
#include "dos/posix/view/pseudo_mounts.h"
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

TEST_F(FileServicesNamesTest, BackslashInAHostNameSplitsNothing) {
  drives.WriteFile('c', "a/b", "real");
  drives.WriteFile('c', "a\\b", "trap");
  EXPECT_EQ(ReadAllThrough(*files, "c:\\a\\b"), "real");
  EXPECT_EQ(SearchNames(*files, "c:\\*.*", faDirectory), Names{"a"});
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
