/*
 * Checks the mountinfo parser on a fixed text and the type table on names from both sides, so the
 * result does not depend on the machine's own mounts.
 */
#include "dos/posix/view/pseudo_mounts.h"

#include <gtest/gtest.h>

namespace dupereap {
namespace {

TEST(PseudoMountsTest, PicksPseudoFileSystemsFromMountinfo) {
  // The lines cover a "-" right after the options, one after an optional field ("shared:7"), and
  // an escaped space, whose doubled backslash is a single one in the text. The ext4 and tmpfs
  // lines must be left out.
  const char* mountinfo =
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "23 28 0:22 / /sys rw,relatime shared:7 - sysfs sysfs rw\n"
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
      "50 28 0:40 / /mnt/with\\040space rw - devpts devpts rw\n"
      "51 28 0:41 / /home rw - tmpfs tmpfs rw\n";
  std::set<std::string> expected = {"/proc", "/sys", "/sys/fs/cgroup/unified",
                                    "/mnt/with space"};
  EXPECT_EQ(PseudoMountPointsIn(mountinfo), expected);
}

TEST(PseudoMountsTest, KnowsTheKernelsFileSystems) {
  for (const char* t :
       {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "tracefs",
        "debugfs", "securityfs", "bpf", "mqueue", "pstore", "hugetlbfs",
        "configfs", "fusectl", "efivarfs", "autofs", "binfmt_misc"}) {
    EXPECT_TRUE(IsPseudoFsType(t)) << t;
  }
  for (const char* t : {"ext4", "tmpfs", "xfs", "btrfs", "nfs", "vfat"}) {
    EXPECT_FALSE(IsPseudoFsType(t)) << t;
  }
}

}  // namespace
}  // namespace dupereap
