// What the services tell of the entries a folder's DOS view leaves out: each
// one with its cause, for every folder a search with wildcards lists, as the
// folder is at that search.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dos/testing/temp_drives.h"
#include "dos/view/pseudo_mounts.h"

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

TEST_F(FileServicesLeftOutTest,
       WildcardSearchTellsEachLeftOutEntryWithItsCause) {
  drives.WriteFile('c', "work/kept.txt");
  drives.MakeFolder('c', "work/sub");
  struct Case {
    const char* host_name;
    LeftOutCause cause;  // as told; kept entries are not told at all
  };
  const Case cases[] = {
      {"caf\xC3\xA9", LeftOutCause::kNoShiftJisForm},            // é
      {"smile\xF0\x9F\x98\x80", LeftOutCause::kNoShiftJisForm},  // emoji
      {"broken\xFF", LeftOutCause::kNoShiftJisForm},  // no UTF-8 at all
      {"a:b", LeftOutCause::kForbiddenName},
      {"what?", LeftOutCause::kForbiddenName},
      {"tab\tname", LeftOutCause::kForbiddenName},
      {"caf\xC3\xA9:",
       LeftOutCause::kForbiddenName},  // the byte DOS forbids wins
      {"NuL", LeftOutCause::kForbiddenName},
      {"README", LeftOutCause::kCaseCollision},
      {"readme", LeftOutCause::kCaseCollision},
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
    } else if (name == "socket") {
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
    } else {
      std::ofstream(path) << "x";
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

TEST_F(FileServicesLeftOutTest, OnlyWildcardSearchesTellAndOnlyOfTheirFolder) {
  drives.WriteFile('c', "work/kept.txt");
  drives.WriteFile('c', "work/caf\xC3\xA9");
  drives.WriteFile('c', "work/sub/inner.txt");
  drives.WriteFile('c', "work/sub/a:b");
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
  EXPECT_EQ(ToldBy("c:\\work\\sub\\*.*"),
            (Told{{Host("work/sub/a:b"), LeftOutCause::kForbiddenName}}));
  EXPECT_EQ(ToldBy("*.*"),  // the current directory, c:\work\sub
            (Told{{Host("work/sub/a:b"), LeftOutCause::kForbiddenName}}));
}

TEST_F(FileServicesLeftOutTest, EachSearchTellsTheFolderAsItIsThen) {
  drives.WriteFile('c', "work/caf\xC3\xA9");
  drives.WriteFile('c', "work/README");
  drives.WriteFile('c', "work/readme");
  const Told all = {{Host("work/caf\xC3\xA9"), LeftOutCause::kNoShiftJisForm},
                    {Host("work/README"), LeftOutCause::kCaseCollision},
                    {Host("work/readme"), LeftOutCause::kCaseCollision}};
  EXPECT_EQ(ToldBy("c:\\work\\*.*"), all);
  EXPECT_EQ(ToldBy("c:\\work\\*.*"), all);  // told again by the next search
  // Gone entries are not told; README, its twin gone, is in the view now.
  ASSERT_EQ(unlink(Host("work/caf\xC3\xA9").c_str()), 0);
  ASSERT_EQ(unlink(Host("work/readme").c_str()), 0);
  EXPECT_EQ(ToldBy("c:\\work\\*.*"), Told{});
  EXPECT_EQ(SearchNames(*files, "c:\\work\\*.*", 0),
            (std::vector<std::string>{"README"}));
  // An entry that comes is told at the next search.
  drives.WriteFile('c', "work/a|b");
  EXPECT_EQ(ToldBy("c:\\work\\*.*"),
            (Told{{Host("work/a|b"), LeftOutCause::kForbiddenName}}));
  // An empty observer ends the telling.
  files->SetLeftOutObserver({});
  EXPECT_EQ(ToldBy("c:\\work\\*.*"), Told{});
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
