// What the POSIX services tell of the entries a folder's DOS view leaves
// out, where only a POSIX host has them: links, FIFOs, sockets, case twins,
// the kernel's file systems. The telling itself (which searches tell, of
// which folder, when) is the contract's
// (dos/testing/file_services_contract_test.cpp).
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dos/testing/temp_drives.h"
#include "dos/posix/view/pseudo_mounts.h"

namespace dupereap {
namespace {

using testing::SearchNames;
using testing::TempDrives;
using Told = std::map<std::string, LeftOutCause>;  // host path -> cause

class FileServicesLeftOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files->SetLeftOutObserver([this](const LeftOutEntry& entry) {
      EXPECT_TRUE(told.emplace(entry.host_path, entry.cause).second)
          << entry.host_path << " told twice by one search";
    });
  }
  // What a search for `pattern` tells, the search itself run to its end.
  Told ToldBy(const std::string& pattern, int attr = faAnyFile) {
    told.clear();
    SearchNames(*files, pattern, attr);
    return told;
  }
  std::string Host(const std::string& relative) {
    return drives.HostPath('c', relative);
  }

  TempDrives drives;
  std::unique_ptr<FileServices> files = drives.MakeServices();
  Told told;
};

TEST_F(FileServicesLeftOutTest, LinksFifosAndSocketsAreToldAsNoFileOrFolder) {
  drives.WriteFile('c', "work/kept.txt");
  drives.MakeFolder('c', "work/sub");
  struct Case {
    const char* host_name;
    LeftOutCause cause;  // as told; kept entries are not told at all
  };
  // The names DOS may not show are the contract's; these are the entries
  // only a POSIX folder holds.
  const Case cases[] = {
      {"Twin", LeftOutCause::kCaseCollision},  // a folder's twin: a link
      {"link", LeftOutCause::kNotFileOrFolder},
      {"folder link", LeftOutCause::kNotFileOrFolder},
      {"fifo", LeftOutCause::kNotFileOrFolder},
      {"socket", LeftOutCause::kNotFileOrFolder},
  };
  Told expected;
  for (const Case& c : cases) {
    const std::string path = Host(std::string("work/") + c.host_name);
    const std::string name = c.host_name;
    if (name == "link") {
      ASSERT_EQ(symlink("kept.txt", path.c_str()), 0);
    } else if (name == "folder link" || name == "Twin") {
      ASSERT_EQ(symlink("sub", path.c_str()), 0);
    } else if (name == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
      // A socket's path must fit sun_path: bound from inside its folder.
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "socket");
      char cwd[4096];
      ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
      ASSERT_EQ(chdir(Host("work").c_str()), 0);
      const int bound =
          bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      ASSERT_EQ(chdir(cwd), 0);
      ASSERT_EQ(bound, 0);
      close(fd);
    }
    expected[path] = c.cause;
  }
  drives.MakeFolder('c', "work/twin");  // collides with the link "Twin"
  expected[Host("work/twin")] = LeftOutCause::kCaseCollision;

  // Whatever the pattern and the attributes: the folder was listed.
  const struct {
    const char* pattern;
    int attr;
  } searches[] = {{"c:\\work\\*.*", faAnyFile},
                  {"c:\\work\\*.zzz", 0},
                  {"c:\\work\\k?pt.txt", faDirectory}};
  for (const auto& search : searches) {
    SCOPED_TRACE(search.pattern);
    EXPECT_EQ(ToldBy(search.pattern, search.attr), expected);
  }
  // And the view itself is as before: only the kept entries.
  told.clear();
  EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", faAnyFile),
            (std::vector<std::string>{".", "..", "kept.txt", "sub"}));
}

// Names that differ in letter case alone, which only a POSIX folder holds:
// both are told while both are there, and the one left is in the view.
TEST_F(FileServicesLeftOutTest, CaseTwinsAreToldUntilOneIsGone) {
  drives.WriteFile('c', "work/README");
  drives.WriteFile('c', "work/readme");
  EXPECT_EQ(ToldBy("c:\\work\\*.*"),
            (Told{{Host("work/README"), LeftOutCause::kCaseCollision},
                  {Host("work/readme"), LeftOutCause::kCaseCollision}}));
  ASSERT_EQ(unlink(Host("work/readme").c_str()), 0);
  EXPECT_EQ(ToldBy("c:\\work\\*.*"), Told{});
  EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", 0),
            (std::vector<std::string>{"README"}));
}

TEST(FileServicesLeftOutOfTheRootTest, PseudoFileSystemMountPointsAreTold) {
  const std::set<std::string> mounts = PseudoMountPointsOfThisProcess();
  if (!mounts.count("/proc")) GTEST_SKIP() << "no /proc mount here";
  std::unique_ptr<FileServices> files =
      MakePosixFileServices(DefaultDriveTable());
  Told told;
  files->SetLeftOutObserver([&told](const LeftOutEntry& entry) {
    told.emplace(entry.host_path, entry.cause);
  });
  SearchNames(*files, "c:\\*.*", faAnyFile);
  for (const std::string& mount : mounts) {
    if (mount.find('/', 1) != std::string::npos) continue;  // top level only
    SCOPED_TRACE(mount);
    ASSERT_EQ(told.count(mount), 1u);
    EXPECT_EQ(told[mount], LeftOutCause::kPseudoFileSystem);
  }
}

}  // namespace
}  // namespace dupereap
