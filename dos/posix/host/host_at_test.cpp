// A host path as a folder descriptor and a name: a short path as it is, a
// long one through its folder opened in steps, never through a link.
#include "dos/posix/host/host_at.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "dos/testing/deep_folders.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::DeepFolders;
using testing::TempDrives;

TEST(HostAtTest, AShortPathIsUsedAsItIs) {
  const std::string path = "/tmp/a/b.txt";
  const HostAt at(path);
  EXPECT_TRUE(at.Ok());
  EXPECT_FALSE(at.Long());
  EXPECT_EQ(at.Dir(), AT_FDCWD);
  EXPECT_EQ(at.Name(), path.c_str());  // not even copied
}

TEST(HostAtTest, ALongPathIsReachedThroughItsFolder) {
  TempDrives drives{"c"};
  DeepFolders deep(drives.HostPath('c', "deep"));
  deep.Write("A.TXT", "deep");
  const std::string path = deep.Path() + "/A.TXT";
  struct stat st {};
  ASSERT_NE(stat(path.c_str(), &st), 0);
  ASSERT_EQ(errno, ENAMETOOLONG);
  const HostAt at(path);
  ASSERT_TRUE(at.Ok());
  EXPECT_TRUE(at.Long());
  EXPECT_STREQ(at.Name(), "A.TXT");
  ASSERT_EQ(fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_EQ(st.st_size, 4);
  // A folder of the path missing: its error, not a path too long.
  const std::string missing = deep.Path() + "/NONE/A.TXT";
  const HostAt gone(missing);
  EXPECT_FALSE(gone.Ok());
  EXPECT_EQ(errno, ENOENT);
}

// A link put where a folder of a long path was, at the end of a step, is
// never followed: the path leads nowhere. (Within a step the kernel follows
// a link on the way, as in any short path; the views, which list no link,
// keep such paths from being made.)
TEST(HostAtTest, ALinkAtTheEndOfAStepIsNotFollowed) {
  TempDrives drives{"c"};
  const std::string base = drives.HostPath('c', "deep");
  DeepFolders deep(base);
  deep.Write("A.TXT", "deep");
  const std::string path = deep.Path() + "/A.TXT";
  const std::string folder =
      deep.Path().substr(0, deep.Path().rfind('/', HostAt::kLongFrom - 1));
  const std::string aside = base + "/aside";
  ASSERT_EQ(rename(folder.c_str(), aside.c_str()), 0);
  ASSERT_EQ(symlink(aside.c_str(), folder.c_str()), 0);
  {
    const HostAt at(path);
    struct stat st {};
    EXPECT_FALSE(at.Ok() &&
                 fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0);
    EXPECT_EQ(errno, ENOTDIR);  // O_PATH opens the link, no folder
  }
  ASSERT_EQ(unlink(folder.c_str()), 0);
  ASSERT_EQ(rename(aside.c_str(), folder.c_str()), 0);
}

}  // namespace
}  // namespace dupereap
