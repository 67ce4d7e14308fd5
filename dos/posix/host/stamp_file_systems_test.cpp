// Which stamps tell a file settled, by the kind of its file system: the
// change time alone where only the kernel sets it, both stamps elsewhere.
#include "dos/posix/host/stamp_file_systems.h"

#include <gtest/gtest.h>

namespace dupereap {
namespace {

constexpr int64_t kS = kNanosecondsPerSecond;
constexpr int64_t kTick = 4000000;  // the coarse clock's, as on Debian
// A reading of the clock, and a fine stamp well behind it.
constexpr int64_t kNow = 1700000000 * kS + 123456789;
constexpr int64_t kSettled = kNow - 10 * kS;
constexpr int64_t kHourAhead = kNow + 3600 * kS;

TEST(StampFileSystemsTest, KindsByTheirType) {
  const struct {
    const char* name;
    int64_t f_type;
    StampFileSystem kind;
  } cases[] = {
      {"ext4", 0xEF53, StampFileSystem::kWholeSecond},
      {"xfs", 0x58465342, StampFileSystem::kKernelChangeTime},
      {"btrfs", 0x9123683E, StampFileSystem::kKernelChangeTime},
      {"tmpfs", 0x01021994, StampFileSystem::kKernelChangeTime},
      {"f2fs", 0xF2F52010, StampFileSystem::kKernelChangeTime},
      // statfs may give the type sign-extended in a 64-bit field.
      {"btrfs sign-extended", static_cast<int64_t>(0xFFFFFFFF9123683EULL),
       StampFileSystem::kKernelChangeTime},
      {"vfat", 0x4d44, StampFileSystem::kFat},
      {"exfat", 0x2011BAB0, StampFileSystem::kFat},
      {"fuse", 0x65735546, StampFileSystem::kUnknown},
      {"nfs", 0x6969, StampFileSystem::kUnknown},
      {"cifs", 0xFF534D42, StampFileSystem::kUnknown},
      {"overlayfs", 0x794c7630, StampFileSystem::kUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StampFileSystemOfType(c.f_type), c.kind) << c.name;
  }
}

TEST(StampFileSystemsTest, ChangeTimeAloneWhereOnlyTheKernelSetsIt) {
  const struct {
    const char* name;
    StampFileSystem kind;
    int64_t mtime;
    int64_t ctime;
    bool settled;
  } cases[] = {
      // A modification time set ahead by the writer: no write can hide
      // behind it where the change time is the kernel's.
      {"tmpfs, mtime an hour ahead", StampFileSystem::kKernelChangeTime,
       kHourAhead, kSettled, true},
      {"ext4, mtime an hour ahead", StampFileSystem::kWholeSecond, kHourAhead,
       kSettled, true},
      {"ext4 whole seconds, mtime ahead", StampFileSystem::kWholeSecond,
       kHourAhead - 123456789, kSettled - 123456789, true},
      // The change time itself is judged as before.
      {"tmpfs, change time just now", StampFileSystem::kKernelChangeTime,
       kSettled, kNow - kTick / 2, false},
      {"tmpfs, change time ahead (clock set back)",
       StampFileSystem::kKernelChangeTime, kSettled, kHourAhead, false},
      {"ext4 whole seconds, change time in this second",
       StampFileSystem::kWholeSecond, kSettled - 123456789, kNow - 123456789,
       false},
      // Where the writer may set the stamps, both are judged.
      {"unknown, mtime an hour ahead", StampFileSystem::kUnknown, kHourAhead,
       kSettled, false},
      {"fat, mtime an hour ahead", StampFileSystem::kFat,
       kHourAhead - 123456789, kSettled - 123456789, false},
      {"unknown, both settled", StampFileSystem::kUnknown, kSettled - kS,
       kSettled, true},
  };
  for (const auto& c : cases) {
    const int64_t left =
        NanosecondsUntilFileSettled(c.kind, c.mtime, c.ctime, kNow, kTick);
    EXPECT_EQ(left == 0, c.settled) << c.name << ": " << left;
    EXPECT_GE(left, 0) << c.name;
  }
  // Stamps ahead answer at least the time until they are behind.
  EXPECT_GT(NanosecondsUntilFileSettled(StampFileSystem::kUnknown, kHourAhead,
                                        kSettled, kNow, kTick),
            3600 * kS);
}

}  // namespace
}  // namespace dupereap
