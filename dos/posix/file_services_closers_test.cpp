// The last closes of erased files, left to the closer threads: once
// AwaitPendingCloses has returned, every erased file is gone and no
// descriptor of the process holds one; a refused erasure keeps no
// descriptor; and descriptors short, the erasures go on without one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/posix/erasure_fixture.h"
#include "dos/testing/private_mount_table.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::IOErrorCodeOf;
using testing::TempDrives;

constexpr int kFiles = 300;

std::string Name(int i) { return "F" + std::to_string(i) + ".TXT"; }

// The process's descriptors that hold a file below `root` (removed ones
// too: the link reads "PATH (deleted)").
std::vector<std::string> DescriptorsBelow(const std::string& root) {
  std::vector<std::string> held;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return {"cannot read /proc/self/fd"};
  while (const dirent* e = readdir(dir)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string path(target, static_cast<size_t>(n));
    if (path.starts_with(root)) held.push_back(path);
  }
  closedir(dir);
  return held;
}

class FileServicesClosersTest : public ::testing::Test {
 protected:
  // Another test's mount elsewhere on the machine makes the views kept by
  // notices go, and a folder read again while no descriptor is left fails
  // for want of one (the case the erasures cannot help), not for the
  // descriptor the closers keep.
  static void SetUpTestSuite() { testing::TakePrivateMountTable(); }

  void SetUp() override {
    for (int i = 0; i < kFiles; ++i) {
      const std::string bytes = "bytes of file " + std::to_string(i);
      drives.WriteFile('c', "ref/" + Name(i), bytes);
      drives.WriteFile('c', "sweep/" + Name(i), bytes);
    }
    // Written back, as a tree left a while is: then each unlinked file's
    // last close frees blocks, and waits for the disk where it trims them.
    const int dir = open(drives.HostPath('c').c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      syncfs(dir);
      close(dir);
    }
    files = drives.MakeServices();
  }

  std::string Ref(int i) { return "c:\\ref\\" + Name(i); }
  std::string Sweep(int i) { return "c:\\sweep\\" + Name(i); }

  struct Pair {
    FileIdentity ref;
    FileIdentity sweep;
  };
  std::vector<Pair> IdentifyAll() {
    std::vector<Pair> pairs;
    for (int i = 0; i < kFiles; ++i) {
      pairs.push_back({files->Identify(Ref(i)).value_or(FileIdentity{}),
                       files->Identify(Sweep(i)).value_or(FileIdentity{})});
    }
    return pairs;
  }

  size_t LeftInSweep() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(drives.HostPath('c', "sweep"))) {
      ++n;
    }
    return n;
  }

  TempDrives drives{"c"};
  std::unique_ptr<FileServices> files;
};

TEST_F(FileServicesClosersTest, ErasedFilesAreGoneAndReleasedOnceWaitedFor) {
  const std::vector<Pair> pairs = IdentifyAll();
  for (int i = 0; i < kFiles; ++i) {
    files->EraseIfUnchanged(Sweep(i), pairs[i].sweep, Ref(i), pairs[i].ref);
    // Gone from its folder when the erasure returns, pending close or not.
    ASSERT_FALSE(std::filesystem::exists(drives.HostPath('c', "sweep/" + Name(i))))
        << i;
  }
  files->AwaitPendingCloses();
  EXPECT_EQ(DescriptorsBelow(drives.HostPath('c')), std::vector<std::string>{});
  EXPECT_EQ(LeftInSweep(), 0u);
  for (int i = 0; i < kFiles; ++i) EXPECT_TRUE(files->FileExists(Ref(i))) << i;
}

TEST_F(FileServicesClosersTest, ARefusedErasureKeepsNoDescriptor) {
  // Refusals after the move aside, where a descriptor was kept: the file
  // is back under its name, and nothing holds it.
  struct Case {
    const char* what;
    void (*change)(const std::string& ref_host);
    int code;
  } cases[] = {
      {"reference written in place",
       [](const std::string& ref) {
         const int fd = open(ref.c_str(), O_WRONLY | O_APPEND);
         (void)!write(fd, " and more", 9);
         close(fd);
       },
       dos::kAccessDenied},
      {"reference rewritten",
       [](const std::string& ref) {
         std::filesystem::remove(ref);
         const int fd = open(ref.c_str(), O_WRONLY | O_CREAT, 0644);
         (void)!write(fd, "other", 5);
         close(fd);
       },
       dos::kAccessDenied},
  };
  const std::vector<Pair> pairs = IdentifyAll();
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(drives.HostPath('c', "ref/" + Name(i)));
    EXPECT_EQ(IOErrorCodeOf([&] {
                files->EraseIfUnchanged(Sweep(i), pairs[i].sweep, Ref(i),
                                        pairs[i].ref);
              }),
              c.code);
    EXPECT_TRUE(std::filesystem::exists(drives.HostPath('c', "sweep/" + Name(i))));
    EXPECT_EQ(DescriptorsBelow(drives.HostPath('c')),
              std::vector<std::string>{});
    ++i;
  }
}

TEST_F(FileServicesClosersTest, DescriptorsShortTheErasuresGoOnWithoutOne) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks need free descriptors.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  const std::vector<Pair> pairs = IdentifyAll();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Every number below the lowest free one is in use (or the limit is
  // that number): no open can succeed, and the erasure needs none.
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  struct Limit {
    const char* what;
    rlim_t limit;
  } limits[] = {
      {"no descriptor left", static_cast<rlim_t>(lowest_free)},
      {"a few left", static_cast<rlim_t>(lowest_free) + 3},
      {"a quarter of the limit in use", static_cast<rlim_t>(lowest_free) * 4},
  };
  int i = 0;
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.what);
    rlimit low = saved;
    low.rlim_cur = std::min(l.limit, saved.rlim_cur);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    int failed = 0;
    for (const int end = i + kFiles / 3; i < end; ++i) {
      const auto erase = [&] {
        files->EraseIfUnchanged(Sweep(i), pairs[i].sweep, Ref(i), pairs[i].ref);
      };
      try {
        try {
          erase();
        } catch (const IOError& e) {
          // A folder read again for a reason of its own (a mount table
          // changed elsewhere: a folder removed under another namespace's
          // mount moves this one's too) needs a descriptor, which none
          // can give: read it with one to spare, then try once more.
          if (e.Code() != 4 || l.limit != static_cast<rlim_t>(lowest_free)) {
            throw;
          }
          rlimit one_more = low;
          ++one_more.rlim_cur;
          setrlimit(RLIMIT_NOFILE, &one_more);
          files->Identify(Sweep(i));
          files->Identify(Ref(i));
          setrlimit(RLIMIT_NOFILE, &low);
          erase();
        }
      } catch (const IOError& e) {
        ++failed;
        ADD_FAILURE() << Sweep(i) << ": " << e.Code();
      }
      if (failed > 3) break;
    }
    files->AwaitPendingCloses();
    setrlimit(RLIMIT_NOFILE, &saved);
  }
  files->AwaitPendingCloses();
  EXPECT_EQ(LeftInSweep(), 0u);
  EXPECT_EQ(DescriptorsBelow(drives.HostPath('c')), std::vector<std::string>{});
}

}  // namespace
}  // namespace dupereap
