// One folder given as both sides of a run is listed once: the second scan
// of a tree, by wildcard searches as the engine's listing makes them, takes
// every folder's kept view (its entries' stats taken again, as a wildcard
// search does), and reads none again, however many folders the tree has.
#include "dos/posix/directory_search.h"

#include <time.h>

#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dos/posix/dos_drives.h"
#include "dos/posix/path_resolver.h"
#include "dos/posix/view/folder_listing_cache.h"
#include "dos/testing/private_mount_table.h"
#include "dos/testing/temp_drives.h"
#include "dos/testing/wait_past_now.h"

namespace dupereap {
namespace {

using testing::TempDrives;
using testing::WaitPastNow;

// Lists `folder` (a DOS path ending in a separator) and every folder below
// it with "*.*" searches; the number of files found.
int ListTree(DirectorySearch& search, FolderListingCache& cache,
             const std::string& folder) {
  int files = 0;
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    const std::string dir = pending.back();
    pending.pop_back();
    cache.CatchUp();
    SearchRec rec;
    for (std::error_code e = search.First(dir + "*.*", 0x3f, rec); !e;
         e = DirectorySearch::Next(rec)) {
      if (rec.name == "." || rec.name == "..") continue;
      if (rec.attr & faDirectory) {
        pending.push_back(dir + rec.name + "\\");
      } else {
        ++files;
      }
    }
  }
  return files;
}

TEST(DirectorySearchReadsTest, OneFolderAsBothSidesIsListedOnce) {
  // Other programs' mounts would forget the views kept by notices.
  testing::TakePrivateMountTable();
  constexpr int kFolders = 2500;  // more than the cache once kept
  TempDrives drives("c");
  for (int i = 0; i < kFolders; ++i) {
    drives.WriteFile('c', "t/d" + std::to_string(i) + "/f.txt", "x");
  }
  WaitPastNow();
  for (auto validation :
       {FolderValidation::kStamps, FolderValidation::kChangeNotices}) {
    SCOPED_TRACE(static_cast<int>(validation));
    // A mount or unmount anywhere (another test's) forgets every view kept
    // by notices, as it must: such scans are made again.
    for (int attempt = 0;; ++attempt) {
      const DosDrives dos_drives(drives.Table());
      FolderListingCache cache(validation);
      PathResolver resolver(dos_drives, cache);
      DirectorySearch search(dos_drives, cache, resolver);
      // The epoch follows the mount table once a folder is watched (before,
      // nothing tells, and it moves at every catch-up).
      FolderView root;
      cache.CatchUp();
      ASSERT_EQ(cache.Get(drives.HostPath('c'), true, root), 0);
      cache.CatchUp();
      const uint64_t epoch = cache.MountEpoch();
      EXPECT_EQ(ListTree(search, cache, "c:\\t\\"), kFolders);
      const int64_t reads = cache.Reads();
      EXPECT_GE(reads, kFolders + 1);
      EXPECT_EQ(ListTree(search, cache, "c:\\t\\"), kFolders);
      if (validation == FolderValidation::kChangeNotices &&
          cache.MountEpoch() != epoch) {
        if (attempt < 5) continue;
        GTEST_SKIP() << "the mount table kept changing";
      }
      EXPECT_EQ(cache.Reads(), reads) << "the second side read folders again";
      break;
    }
  }
}

}  // namespace
}  // namespace dupereap
