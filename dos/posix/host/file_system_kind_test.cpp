// A device's file-system kind: what each type means for the stamps, the
// change notices, the closers and the erasure's second-view look, and that
// a kind is learnt once per device and mount epoch, from any thread.
#include "dos/posix/host/file_system_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dos/posix/host/host_erasure_calls_for_test.h"

namespace dupereap {
namespace {

// Each row pairs one statfs number with every field it should give, and the rows show that the
// flags vary on their own: ramfs frees an unlinked open file in the kernel yet is not trusted to
// report every change, and overlayfs is stacked without being FUSE.
TEST(FileSystemKindTest, WhatEachTypeMeans) {
  constexpr StampFileSystem kFat = StampFileSystem::kFat;
  constexpr StampFileSystem kWhole = StampFileSystem::kWholeSecond;
  constexpr StampFileSystem kKernel = StampFileSystem::kKernelChangeTime;
  constexpr StampFileSystem kOther = StampFileSystem::kUnknown;
  const struct {
    const char* name;
    // Signed and 64 bits wide so that one column holds both forms: 0x9123683E stays a positive
    // number here, while 0xFFFFFFFF9123683E is the same type with its top bit spread upwards.
    int64_t f_type;
    StampFileSystem stamps;
    bool every_change, frees_in_kernel, stacked, fuse, network;
  } cases[] = {
      {"ext4", 0xEF53, kWhole, true, true, false, false, false},
      {"xfs", 0x58465342, kKernel, true, true, false, false, false},
      {"btrfs", 0x9123683E, kKernel, true, true, false, false, false},
      {"tmpfs", 0x01021994, kKernel, true, true, false, false, false},
      {"f2fs", 0xF2F52010, kKernel, true, true, false, false, false},
      {"ramfs", 0x858458F6, kKernel, false, true, false, false, false},
      {"bcachefs", 0xCA451A4E, kKernel, false, true, false, false, false},
      {"jfs", 0x3153464A, kKernel, false, false, false, false, false},
      {"vfat", 0x4d44, kFat, false, true, false, false, false},
      {"exfat", 0x2011BAB0, kFat, false, true, false, false, false},
      {"overlayfs", 0x794c7630, kOther, false, true, true, false, false},
      {"fuse", 0x65735546, kOther, false, false, true, true, false},
      {"nfs", 0x6969, kOther, false, false, false, false, true},
      {"cifs", 0xFF534D42, kOther, false, false, false, false, true},
      {"smb2", 0xFE534D42, kOther, false, false, false, false, true},
      {"proc", 0x9fa0, kOther, false, false, false, false, false},
      // statfs may give the type sign-extended in a 64-bit field.
      {"btrfs sign-extended", static_cast<int64_t>(0xFFFFFFFF9123683EULL),
       kKernel, true, true, false, false, false},
      {"fuse sign-extended", static_cast<int64_t>(0xFFFFFFFF65735546ULL),
       kOther, false, false, true, true, false},
  };
  for (const auto& c : cases) {
    // Names the row in a failure's message, since the expectations below are the same lines for
    // every case.
    SCOPED_TRACE(c.name);
    const FileSystemKind kind = FileSystemKindOfType(c.f_type);
    // Only the low 32 bits count: 0xFFFFFFFF9123683E masked gives 0x9123683E, so both btrfs rows
    // expect the same type.
    EXPECT_EQ(kind.type, static_cast<uint32_t>(c.f_type & 0xFFFFFFFF));
    EXPECT_EQ(kind.stamps, c.stamps);
    EXPECT_EQ(kind.reports_every_change, c.every_change);
    EXPECT_EQ(kind.frees_open_unlinked_in_kernel, c.frees_in_kernel);
    EXPECT_EQ(kind.stacked, c.stacked);
    EXPECT_EQ(kind.fuse, c.fuse);
    EXPECT_EQ(kind.network, c.network);
  }
}

TEST(FileSystemKindTest, AnOpenFolderAndItsPathTellTheirFileSystemsType) {
  const std::string folder = ::testing::TempDir();
  struct statfs fs {};
  ASSERT_EQ(statfs(folder.c_str(), &fs), 0);
  // O_PATH is enough for fstatfs, so the folder need not be readable.
  const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::optional<FileSystemKind> of_open = FileSystemKindOf(fd);
  // Closed before the assertion, because a failing ASSERT returns from the test at once and would
  // leave the descriptor open.
  close(fd);
  ASSERT_TRUE(of_open.has_value());
  EXPECT_EQ(of_open->type, static_cast<uint32_t>(fs.f_type));
  const std::optional<FileSystemKind> at = FileSystemKindAt(folder);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->type, of_open->type);
  // A path that names nothing: nothing, with the errno of the refusal.
  errno = 0;
  // errno was cleared just before, so the ENOENT checked next can only come from this call.
  EXPECT_FALSE(FileSystemKindAt(folder + "/no such folder").has_value());
  EXPECT_EQ(errno, ENOENT);
}

// Counts the fstatfs calls of the table, each telling `fake_type`, or
// failing while `fake_fails`.
std::atomic<int> fstatfs_calls{0};
// Atomic like the count above, because the thread test has six threads calling the fake at once.
std::atomic<bool> fake_fails{false};
// WhatEachTypeMeans maps this type to kKernelChangeTime, which is what
// LearntOncePerDeviceAndMountEpoch expects back.
constexpr int64_t kFakeType = 0x9123683E;  // btrfs
// The descriptor is ignored, which lets the tests pass 0 with invented device numbers. The count
// goes up before the failure is decided, so a refused call is counted too.
int CountingFstatfs(int, struct ::statfs* fs) {
  ++fstatfs_calls;
  if (fake_fails) {
    errno = EIO;
    return -1;
  }
  *fs = {};
  fs->f_type = kFakeType;
  return 0;
}

// The member swapped_ saves the table when the fixture is built and restores it when the fixture
// is destroyed, so the fake lasts for one test only.
class FileSystemKindsTest : public ::testing::Test {
 protected:
  // The counter and the failure switch are globals that outlive a fixture, so each test has to
  // start them afresh.
  void SetUp() override {
    fstatfs_calls = 0;
    fake_fails = false;
    swapped_.Calls().fstatfs = CountingFstatfs;
  }
  testing::ScopedHostErasureCalls swapped_;
};

// The call count after each step tells whether the file system was asked: 1 for the first device,
// 2 for its neighbour, 3 after epoch 2 is seen and 4 after epoch 3 is followed.
TEST_F(FileSystemKindsTest, LearntOncePerDeviceAndMountEpoch) {
  FileSystemKinds kinds;
  constexpr uint64_t kDevice = 2049;
  // Known never asks: the count is still 1 after this lookup and the Of below it.
  EXPECT_FALSE(kinds.Known(kDevice, 1).has_value());
  ASSERT_TRUE(kinds.Of(kDevice, 0, 1).has_value());
  EXPECT_EQ(fstatfs_calls, 1);
  // Known now, on every path: asked of nothing.
  EXPECT_EQ(kinds.Of(kDevice, 0, 1)->stamps,
            StampFileSystem::kKernelChangeTime);
  // Without an epoch, Of uses the one last followed, here 1, so the answer must still be the kept
  // one.
  EXPECT_EQ(kinds.Of(kDevice, 0)->type, static_cast<uint32_t>(kFakeType));
  EXPECT_TRUE(kinds.Known(kDevice, 1).has_value());
  EXPECT_EQ(fstatfs_calls, 1);
  // Another device is its own.
  ASSERT_TRUE(kinds.Of(kDevice + 1, 0, 1).has_value());
  EXPECT_EQ(fstatfs_calls, 2);
  // Once the mounts changed, the device may be another file system's.
  EXPECT_FALSE(kinds.Known(kDevice, 2).has_value());
  ASSERT_TRUE(kinds.Of(kDevice, 0, 2).has_value());
  EXPECT_EQ(fstatfs_calls, 3);
  // Moving to epoch 3 by itself must empty the table, as no lookup names the new epoch: the Of
  // below gives none and still has to ask again.
  kinds.FollowMounts(3);
  ASSERT_TRUE(kinds.Of(kDevice, 0).has_value());
  EXPECT_EQ(fstatfs_calls, 4);
}

// A failure must not be remembered as an answer, or one passing I/O error would hide the device's
// kind until the mounts change.
TEST_F(FileSystemKindsTest, WhatCannotBeToldIsNotKept) {
  FileSystemKinds kinds;
  fake_fails = true;
  errno = 0;
  EXPECT_FALSE(kinds.Of(7, 0, 1).has_value());
  EXPECT_EQ(errno, EIO);
  fake_fails = false;
  EXPECT_FALSE(kinds.Known(7, 1).has_value());
  EXPECT_TRUE(kinds.Of(7, 0, 1).has_value());
  // One refused call and one retry make 2; the Known between them adds none.
  EXPECT_EQ(fstatfs_calls, 2);
}

// Each thread goes through epochs 0 to 3, 50 lookups apiece, over devices 0 to 6. Threads that are
// out of step name different epochs, so one may empty the table while another is using it.
TEST_F(FileSystemKindsTest, ThreadsLearnAndForgetSideBySide) {
  FileSystemKinds kinds;
  std::vector<std::thread> threads;
  std::atomic<int> told{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&kinds, &told, t] {
      for (uint64_t i = 0; i < 200; ++i) {
        const uint64_t epoch = i / 50;
        // The fake does not fail here, so every lookup must give a kind even if another thread has
        // just forgotten the device; that makes the 1200 expected below.
        if (kinds.Of(i % 7, 0, epoch).has_value()) ++told;
        if (t == 0 && i % 25 == 0) kinds.FollowMounts(epoch);
        kinds.Known(i % 5, epoch);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(told, 6 * 200);
  // Far fewer asked than looked up: most were known.
  EXPECT_LT(fstatfs_calls, 6 * 200);
}

}  // namespace
}  // namespace dupereap
