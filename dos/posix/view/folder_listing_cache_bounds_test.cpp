// The cache's bounds: every folder a run meets is read once however many
// there are (a budget of bytes, not a count), and past the watch table's
// bound views are kept by their stamps, a change still showing.
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dos/testing/private_mount_table.h"
#include "dos/testing/temp_drives.h"
#include "dos/testing/wait_past_now.h"
#include "dos/posix/view/folder_listing.h"
#include "dos/posix/view/folder_listing_cache.h"

namespace dupereap {
namespace {

using testing::TempDrives;
using testing::WaitPastNow;

bool Lists(const FolderListing& listing, const std::string& dos_name) {
  return listing.Find(dos_name) != nullptr;
}

// Two walks over a tree of more folders than the cache once kept (2048
// views) and watched (4096): the second reads no folder again.
TEST(FolderListingCacheBoundsTest, EveryFolderOfALargeTreeIsReadOnce) {
  // Other programs' mounts would forget the views kept by notices.
  testing::TakePrivateMountTable();
  constexpr int kFolders = 5000;
  TempDrives drives("c");
  std::vector<std::string> folders;
  folders.push_back(drives.MakeFolder('c', "t"));
  for (int i = 0; i < kFolders; ++i) {
    const std::string name = "t/d" + std::to_string(i);
    folders.push_back(drives.MakeFolder('c', name));
    drives.WriteFile('c', name + "/f.txt", "x");
  }
  WaitPastNow();
  for (auto validation :
       {FolderValidation::kStamps, FolderValidation::kChangeNotices}) {
    SCOPED_TRACE(static_cast<int>(validation));
    // A mount or unmount anywhere (another test's) forgets every view kept
    // by notices, as it must: such walks are made again.
    for (int attempt = 0;; ++attempt) {
      FolderListingCache cache(validation);
      std::shared_ptr<const FolderListing> listing;
      // The epoch follows the mount table once a folder is watched (before,
      // nothing tells, and it moves at every catch-up).
      cache.CatchUp();
      ASSERT_EQ(cache.Get(folders[0], false, listing), 0);
      cache.CatchUp();
      const uint64_t epoch = cache.MountEpoch();
      const bool stamps_only = validation == FolderValidation::kStamps;
      bool mounts_changed = false;
      for (int walk = 0; walk < 2 && !mounts_changed; ++walk) {
        int untrusted = 0;
        for (const std::string& folder : folders) {
          cache.CatchUp();
          ASSERT_EQ(cache.Get(folder, false, listing), 0) << folder;
          ASSERT_TRUE(Lists(*listing, folder == folders[0] ? "D0" : "F.TXT"));
          untrusted += !listing->Trusted();
        }
        mounts_changed = !stamps_only && cache.MountEpoch() != epoch;
        if (mounts_changed) break;
        EXPECT_EQ(cache.Reads(), kFolders + 1)
            << "walk " << walk << ", " << untrusted << " views not trusted";
      }
      if (mounts_changed && attempt < 5) continue;
      if (mounts_changed) GTEST_SKIP() << "the mount table kept changing";
      EXPECT_GT(cache.KeptBytes(), 0u);
      break;
    }
  }
}

// Past the bound of the watch table (set small here), folders are kept by
// their stamps: still read once, and another program's change shows.
TEST(FolderListingCacheBoundsTest, PastTheWatchBoundViewsAreKeptByStamps) {
  // Other tests' mounts would forget the views kept by notices, which are
  // read again: this test counts reads.
  testing::TakePrivateMountTable();
  constexpr int kFolders = 12;
  TempDrives drives("c");
  std::vector<std::string> folders;
  for (int i = 0; i < kFolders; ++i) {
    folders.push_back(drives.MakeFolder('c', "d" + std::to_string(i)));
    drives.WriteFile('c', "d" + std::to_string(i) + "/a.txt", "x");
  }
  WaitPastNow();
  FolderListingCache cache;
  cache.SetBounds(size_t{256} << 20, 4);
  std::shared_ptr<const FolderListing> listing;
  for (int walk = 0; walk < 2; ++walk) {
    for (const std::string& folder : folders) {
      cache.CatchUp();
      ASSERT_EQ(cache.Get(folder, false, listing), 0);
    }
  }
  EXPECT_EQ(cache.Reads(), kFolders);
  int watched = 0;
  for (const std::string& folder : folders) watched += cache.Watched(folder);
  EXPECT_LE(watched, 4);
  EXPECT_GE(kFolders - watched, kFolders - 4);
  // Another program adds a file to every folder: each one shows, whether
  // its view was kept by notices or by stamps.
  for (int i = 0; i < kFolders; ++i) {
    drives.WriteFile('c', "d" + std::to_string(i) + "/b.txt", "y");
  }
  for (const std::string& folder : folders) {
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    EXPECT_TRUE(Lists(*listing, "B.TXT")) << folder;
  }
}

// Past the byte budget (set small here), the views used least lately go
// and are read again at their next use; the budget holds.
TEST(FolderListingCacheBoundsTest, PastTheByteBudgetLeastUsedViewsGo) {
  TempDrives drives("c");
  std::vector<std::string> folders;
  for (int i = 0; i < 40; ++i) {
    folders.push_back(drives.MakeFolder('c', "d" + std::to_string(i)));
    drives.WriteFile('c', "d" + std::to_string(i) + "/a.txt", "x");
  }
  WaitPastNow();
  FolderListingCache cache(FolderValidation::kStamps);
  std::shared_ptr<const FolderListing> listing;
  ASSERT_EQ(cache.Get(folders[0], false, listing), 0);
  const size_t one_view = cache.KeptBytes();
  cache.SetBounds(one_view * 10, 4096);
  for (const std::string& folder : folders) {
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    ASSERT_EQ(cache.Get(folders.back(), false, listing), 0);
  }
  EXPECT_LE(cache.KeptBytes(), one_view * 10);
  const int64_t reads = cache.Reads();
  ASSERT_EQ(cache.Get(folders.back(), false, listing), 0);  // used lately
  EXPECT_EQ(cache.Reads(), reads);
  ASSERT_EQ(cache.Get(folders[1], false, listing), 0);  // long left
  EXPECT_EQ(cache.Reads(), reads + 1);
}

}  // namespace
}  // namespace dupereap
