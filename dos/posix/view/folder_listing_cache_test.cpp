// The cache of folder views: reused while a folder's stamps stay, re-read
// after any change, never trusted when made in the tick of the last change.
#include "dos/posix/view/folder_listing_cache.h"
#include "dos/posix/view/folder_listing.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <thread>

#include "dos/dos_error.h"
#include "dos/posix/host/erasure_temp_name.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::TempDrives;

// Waits until the kernel's clock has left the tick of the folder's last
// change, so that a listing made now is trusted.
void WaitPastLastChange(const std::string& folder) {
  struct stat st {};
  stat(folder.c_str(), &st);
  int64_t changed = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  for (int i = 0; i < 400; ++i) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec * 1000000000LL + now.tv_nsec > changed + 20000000LL) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<std::string> Names(const FolderListing& listing) {
  std::vector<std::string> names;
  for (const ListedEntry& e : listing.Entries()) names.push_back(e.dos_name);
  return names;
}

// Whether the kernel tells this test's folders' changes: a local file system
// the cache knows to report every change.
bool NoticesExpected(const std::string& folder) {
  struct statfs fs {};
  return statfs(folder.c_str(), &fs) == 0 &&
         (fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC ||
          fs.f_type == XFS_SUPER_MAGIC || fs.f_type == BTRFS_SUPER_MAGIC);
}

TEST(FolderListingCacheTest, ReusedUntilTheFolderChanges) {
  for (auto validation : {FolderValidation::kStamps,
                          FolderValidation::kChangeNotices}) {
    SCOPED_TRACE(static_cast<int>(validation));
    TempDrives drives("c");
    std::string folder = drives.MakeFolder('c', "f");
    drives.WriteFile('c', "f/a.txt");
    WaitPastLastChange(folder);
    FolderListingCache cache(validation);
    std::shared_ptr<const FolderListing> listing;
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    EXPECT_TRUE(listing->Trusted());
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    EXPECT_EQ(cache.Reads(), 1);
    drives.WriteFile('c', "f/b.txt");
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    EXPECT_EQ(cache.Reads(), 2);
    EXPECT_EQ(Names(*listing), (std::vector<std::string>{"a.txt", "b.txt"}));
  }
}

// A folder the kernel tells the changes of needs neither stamps nor waiting:
// a listing made in the tick of a change is reused, and a change in that
// same tick still shows.
TEST(FolderListingCacheTest, WatchedFolderIsTrustedInTheTickOfAChange) {
  TempDrives drives("c");
  std::string folder = drives.MakeFolder('c', "f");
  if (!NoticesExpected(folder)) GTEST_SKIP() << "no change notices here";
  struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
  FolderListingCache cache;
  std::shared_ptr<const FolderListing> listing;
  cache.CatchUp();
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  EXPECT_TRUE(cache.Watched(folder));
  cache.CatchUp();
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  EXPECT_EQ(cache.Reads(), 1);
  drives.WriteFile('c', "f/b.txt");
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);  // same mtime
  cache.CatchUp();
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  EXPECT_EQ(cache.Reads(), 2);
  EXPECT_EQ(Names(*listing), (std::vector<std::string>{"b.txt"}));
}

TEST(FolderListingCacheTest, ListingInTheTickOfAChangeIsNotTrusted) {
  TempDrives drives("c");
  std::string folder = drives.MakeFolder('c', "f");
  // A modification time at or after the listing's start stands for a change
  // in the same tick: a later change in that tick could keep the stamps.
  struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
  FolderListingCache cache(FolderValidation::kStamps);
  std::shared_ptr<const FolderListing> listing;
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  EXPECT_FALSE(listing->Trusted());
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  EXPECT_EQ(cache.Reads(), 3);
}

TEST(FolderListingCacheTest, DropForgetsTheFolderAndEverythingBelow) {
  TempDrives drives("c");
  std::string top = drives.MakeFolder('c', "top");
  std::string sub = drives.MakeFolder('c', "top/sub");
  std::string sibling = drives.MakeFolder('c', "top2");
  WaitPastLastChange(drives.HostPath('c'));
  WaitPastLastChange(sub);
  FolderListingCache cache;
  std::shared_ptr<const FolderListing> listing;
  for (const std::string& f : {top, sub, sibling}) cache.Get(f, false, listing);
  EXPECT_EQ(cache.Reads(), 3);
  cache.Drop(top);
  for (const std::string& f : {top, sub, sibling}) cache.Get(f, false, listing);
  EXPECT_EQ(cache.Reads(), 5);  // top and sub again, not top2
}

TEST(FolderListingCacheTest, ResolvingSeesACollisionThatAppearsLater) {
  TempDrives drives;
  drives.WriteFile('c', "f/a.txt", "x");
  WaitPastLastChange(drives.HostPath('c', "f"));
  auto files = drives.MakeServices();
  EXPECT_TRUE(files->FileExists("c:\\f\\a.txt"));  // now cached
  drives.WriteFile('c', "f/A.TXT", "y");           // by another program
  EXPECT_FALSE(files->FileExists("c:\\f\\a.txt"));
  try {
    files->Erase("c:\\f\\a.txt");
    ADD_FAILURE() << "erased a name that no longer names one file";
  } catch (const IOError& e) {
    EXPECT_EQ(e.Code(), dos::kFileNotFound);
  }
}

}  // namespace
}  // namespace dupereap

namespace dupereap {
namespace {

// A view read from an earlier one is the view a fresh read gives: every
// change made since shows, whatever the earlier view held.
TEST(FolderListingCacheTest, ReadFromAnEarlierViewEqualsAFreshRead) {
  struct Change {
    const char* name;
    std::function<void(TempDrives&)> apply;
  };
  const Change changes[] = {
      {"nothing changed", [](TempDrives&) {}},
      {"file erased",
       [](TempDrives& d) { unlink(d.HostPath('c', "f/b.txt").c_str()); }},
      {"file added", [](TempDrives& d) { d.WriteFile('c', "f/new.txt"); }},
      {"name now collides", [](TempDrives& d) { d.WriteFile('c', "f/A.TXT"); }},
      {"replaced by a new file",
       [](TempDrives& d) {
         unlink(d.HostPath('c', "f/a.txt").c_str());
         d.WriteFile('c', "f/keep");  // takes the freed inode, maybe
         d.WriteFile('c', "f/a.txt", "other");
       }},
      {"replaced by a folder",
       [](TempDrives& d) {
         unlink(d.HostPath('c', "f/a.txt").c_str());
         d.MakeFolder('c', "f/a.txt");
       }},
      {"replaced by a link",
       [](TempDrives& d) {
         unlink(d.HostPath('c', "f/a.txt").c_str());
         EXPECT_EQ(symlink("b.txt", d.HostPath('c', "f/a.txt").c_str()), 0);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    TempDrives drives("c");
    std::string folder = drives.MakeFolder('c', "f");
    drives.WriteFile('c', "f/a.txt");
    drives.WriteFile('c', "f/b.txt");
    FolderListing earlier;
    ASSERT_EQ(FolderListing::Read(folder, false, earlier), 0);
    c.apply(drives);
    FolderListing incremental;
    FolderListing fresh;
    ASSERT_EQ(FolderListing::Read(folder, false, incremental, &earlier), 0);
    ASSERT_EQ(FolderListing::Read(folder, false, fresh), 0);
    EXPECT_EQ(Names(incremental), Names(fresh));
    ASSERT_EQ(incremental.Entries().size(), fresh.Entries().size());
    for (size_t i = 0; i < fresh.Entries().size(); ++i) {
      const ListedEntry& a = incremental.Entries()[i];
      const ListedEntry& b = fresh.Entries()[i];
      EXPECT_EQ(a.host_name, b.host_name);
      EXPECT_EQ(a.st.st_ino, b.st.st_ino) << a.host_name;
      EXPECT_EQ(a.st.st_dev, b.st.st_dev) << a.host_name;
      EXPECT_EQ(a.st.st_mode & S_IFMT, b.st.st_mode & S_IFMT) << a.host_name;
    }
  }
}

// Entries gone since the earlier view, with a case collision in the folder:
// whatever goes, the view is what a fresh read gives, and the other name of
// a collision shows once its twin is gone.
TEST(FolderListingCacheTest, ReadAfterRemovalsEqualsAFreshRead) {
  const std::vector<std::vector<std::string>> removals = {
      {"b.txt"},          {"b.txt", "c.txt"}, {"A.TXT"},
      {"a.txt", "c.txt"}, {"A.TXT", "b.txt"}, {"a.txt", "A.TXT", "b.txt"},
  };
  for (const auto& removed : removals) {
    SCOPED_TRACE(::testing::PrintToString(removed));
    TempDrives drives("c");
    std::string folder = drives.MakeFolder('c', "f");
    for (const char* name : {"a.txt", "A.TXT", "b.txt", "c.txt"}) {
      drives.WriteFile('c', std::string("f/") + name);
    }
    FolderListing earlier;
    ASSERT_EQ(FolderListing::Read(folder, false, earlier), 0);
    for (const std::string& name : removed) {
      ASSERT_EQ(unlink(drives.HostPath('c', "f/" + name).c_str()), 0);
    }
    FolderListing incremental;
    FolderListing fresh;
    ASSERT_EQ(FolderListing::Read(folder, false, incremental, &earlier), 0);
    ASSERT_EQ(FolderListing::Read(folder, false, fresh), 0);
    EXPECT_EQ(Names(incremental), Names(fresh));
    for (const ListedEntry& e : fresh.Entries()) {
      const ListedEntry* found = incremental.Find(e.dos_name);
      ASSERT_NE(found, nullptr) << e.dos_name;
      EXPECT_EQ(found->host_name, e.host_name);
      EXPECT_EQ(found->st.st_ino, e.st.st_ino);
      EXPECT_EQ(incremental.FindHost(e.host_name), found);
    }
  }
}

// Erasing through the cache's user re-reads the folder from its retired
// view: the next lookup no longer finds the file, and a file put in its
// place is the new one.
TEST(FolderListingCacheTest, RetiredViewIsNeverServed) {
  TempDrives drives("c");
  std::string folder = drives.MakeFolder('c', "f");
  drives.WriteFile('c', "f/a.txt");
  WaitPastLastChange(folder);
  FolderListingCache cache;
  std::shared_ptr<const FolderListing> listing;
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  const ino_t old_inode = listing->Find("A.TXT")->st.st_ino;
  unlink(drives.HostPath('c', "f/a.txt").c_str());
  drives.WriteFile('c', "f/keep");
  drives.WriteFile('c', "f/a.txt", "new");
  cache.Retire(folder);
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  struct stat now {};
  ASSERT_EQ(lstat(drives.HostPath('c', "f/a.txt").c_str(), &now), 0);
  ASSERT_NE(listing->Find("A.TXT"), nullptr);
  EXPECT_EQ(listing->Find("A.TXT")->st.st_ino, now.st_ino);
  if (now.st_ino != old_inode) {
    EXPECT_EQ(cache.Reads(), 2);
  }
  EXPECT_NE(listing->Find("KEEP"), nullptr);
}

// A file moved aside, back, then out of its folder by this layer (into a
// trash) brings exactly the notices TrashedThrough awaits: the view goes on
// without it and is not read again; any other change still shows.
TEST(FolderListingCacheTest, OwnMoveToATrashKeepsTheWatchedView) {
  TempDrives drives("c");
  std::string folder = drives.MakeFolder('c', "f");
  std::string trash = drives.MakeFolder('c', "trash");
  if (!NoticesExpected(folder)) GTEST_SKIP() << "no change notices here";
  drives.WriteFile('c', "f/a.txt");
  drives.WriteFile('c', "f/b.txt");
  FolderListingCache cache;
  std::shared_ptr<const FolderListing> listing;
  cache.CatchUp();
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  ASSERT_TRUE(cache.Watched(folder));
  const std::string name = folder + "/a.txt";
  const std::string temp = folder + "/.dupereap-0badcafe-a.txt";
  ASSERT_EQ(rename(name.c_str(), temp.c_str()), 0);
  ASSERT_EQ(rename(temp.c_str(), name.c_str()), 0);
  ASSERT_EQ(rename(name.c_str(), (trash + "/a.txt").c_str()), 0);
  cache.TrashedThrough(folder, "a.txt", ".dupereap-0badcafe-a.txt");
  cache.CatchUp();
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  EXPECT_EQ(cache.Reads(), 1);
  EXPECT_EQ(Names(*listing), std::vector<std::string>{"b.txt"});
  drives.WriteFile('c', "f/a.txt", "new");
  cache.CatchUp();
  ASSERT_EQ(cache.Get(folder, false, listing), 0);
  EXPECT_EQ(cache.Reads(), 2);
  EXPECT_EQ(Names(*listing), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// An erasure made with no lock of the views held (BeginErasure, the host's
// calls, ErasedThrough): other threads may take the notices in at any
// point meanwhile. The erasure's own notices keep the view whenever they
// are taken in; another program's change of the same name, come meanwhile,
// has the folder read again.
TEST(FolderListingCacheTest, NoticesDuringAnErasureBegunAreMatchedAtItsEnd) {
  enum class Meanwhile { kNothing, kAfterMoveAside, kAfterUnlink, kBoth,
                         kNewFileUnderTheName };
  for (Meanwhile meanwhile :
       {Meanwhile::kNothing, Meanwhile::kAfterMoveAside,
        Meanwhile::kAfterUnlink, Meanwhile::kBoth,
        Meanwhile::kNewFileUnderTheName}) {
    SCOPED_TRACE(static_cast<int>(meanwhile));
    TempDrives drives("c");
    std::string folder = drives.MakeFolder('c', "f");
    if (!NoticesExpected(folder)) GTEST_SKIP() << "no change notices here";
    drives.WriteFile('c', "f/a.txt");
    drives.WriteFile('c', "f/b.txt");
    FolderListingCache cache;
    std::shared_ptr<const FolderListing> listing;
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    ASSERT_TRUE(cache.Watched(folder));
    const std::string temp_name =
        *ErasureTempName("a.txt", 0x0123456789abcdefULL);
    const std::string name = folder + "/a.txt";
    const std::string temp = folder + "/" + temp_name;

    cache.BeginErasure(folder, "a.txt");
    ASSERT_EQ(rename(name.c_str(), temp.c_str()), 0);
    if (meanwhile == Meanwhile::kNewFileUnderTheName) {
      drives.WriteFile('c', "f/a.txt", "another program's");
    }
    if (meanwhile == Meanwhile::kAfterMoveAside ||
        meanwhile == Meanwhile::kBoth ||
        meanwhile == Meanwhile::kNewFileUnderTheName) {
      cache.CatchUp();  // another thread's look-up
      ASSERT_EQ(cache.Get(folder, false, listing), 0);
    }
    ASSERT_EQ(unlink(temp.c_str()), 0);
    if (meanwhile == Meanwhile::kAfterUnlink || meanwhile == Meanwhile::kBoth) {
      cache.CatchUp();
      ASSERT_EQ(cache.Get(folder, false, listing), 0);
    }
    cache.ErasedThrough(folder, "a.txt", temp_name);
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    if (meanwhile == Meanwhile::kNewFileUnderTheName) {
      EXPECT_EQ(cache.Reads(), 2);
      EXPECT_EQ(Names(*listing), (std::vector<std::string>{"a.txt", "b.txt"}));
    } else {
      EXPECT_EQ(cache.Reads(), 1);
      EXPECT_EQ(Names(*listing), std::vector<std::string>{"b.txt"});
    }
    // Nothing left awaited: a later change still shows.
    drives.WriteFile('c', "f/c.txt");
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    EXPECT_EQ(Names(*listing).back(), "c.txt");
  }
}

// An erasure begun that moved nothing: the view stays, unless the file
// went meanwhile by another program's hand.
TEST(FolderListingCacheTest, AnErasureAbandonedKeepsTheViewUnlessTheFileWent) {
  for (bool removed_meanwhile : {false, true}) {
    SCOPED_TRACE(removed_meanwhile);
    TempDrives drives("c");
    std::string folder = drives.MakeFolder('c', "f");
    if (!NoticesExpected(folder)) GTEST_SKIP() << "no change notices here";
    drives.WriteFile('c', "f/a.txt");
    FolderListingCache cache;
    std::shared_ptr<const FolderListing> listing;
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    cache.BeginErasure(folder, "a.txt");
    if (removed_meanwhile) {
      ASSERT_EQ(unlink((folder + "/a.txt").c_str()), 0);
    }
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    cache.AbandonErasure(folder);
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    EXPECT_EQ(cache.Reads(), removed_meanwhile ? 2 : 1);
    EXPECT_EQ(Names(*listing), removed_meanwhile
                                   ? std::vector<std::string>{}
                                   : std::vector<std::string>{"a.txt"});
  }
}

}  // namespace
}  // namespace dupereap

namespace dupereap {
namespace {

// More notices than one read of the queue takes: the catch-up reads on until
// the queue is empty, so that a change to another folder queued behind them
// still shows.
TEST(FolderListingCacheTest, NoticesBeyondOneReadOfTheQueueAllShow) {
  TempDrives drives("c");
  std::string busy = drives.MakeFolder('c', "busy");
  std::string quiet = drives.MakeFolder('c', "quiet");
  if (!NoticesExpected(busy)) GTEST_SKIP() << "no change notices here";
  FolderListingCache cache;
  std::shared_ptr<const FolderListing> listing;
  cache.CatchUp();
  ASSERT_EQ(cache.Get(busy, false, listing), 0);
  ASSERT_EQ(cache.Get(quiet, false, listing), 0);
  ASSERT_TRUE(cache.Watched(busy) && cache.Watched(quiet));
  // Names of many lengths, so that no read of the queue ends on a whole
  // buffer, and some 60 KB of notices in all.
  for (int i = 0; i < 400; ++i) {
    drives.WriteFile('c', "busy/" + std::string(20 + i % 200, 'n') +
                              std::to_string(i));
  }
  drives.WriteFile('c', "quiet/late.txt");
  cache.CatchUp();
  ASSERT_EQ(cache.Get(quiet, false, listing), 0);
  EXPECT_EQ(Names(*listing), std::vector<std::string>{"late.txt"});
}

// Within one call the notices are taken in once; the next call takes in
// what came meanwhile, whichever way its folders are kept.
TEST(FolderListingCacheTest, TheNextCallSeesAChangeMadeDuringACall) {
  for (auto validation : {FolderValidation::kStamps,
                          FolderValidation::kChangeNotices}) {
    SCOPED_TRACE(static_cast<int>(validation));
    TempDrives drives("c");
    std::string folder = drives.MakeFolder('c', "f");
    drives.WriteFile('c', "f/a.txt");
    WaitPastLastChange(folder);
    FolderListingCache cache(validation);
    std::shared_ptr<const FolderListing> listing;
    {
      FolderListingCache::CallScope call(cache);
      cache.CatchUp();
      ASSERT_EQ(cache.Get(folder, false, listing), 0);
      drives.WriteFile('c', "f/b.txt");  // by another program, meanwhile
      {
        FolderListingCache::CallScope inner(cache);
        cache.CatchUp();
      }
      cache.CatchUp();
    }
    FolderListingCache::CallScope next(cache);
    cache.CatchUp();
    ASSERT_EQ(cache.Get(folder, false, listing), 0);
    EXPECT_EQ(Names(*listing), (std::vector<std::string>{"a.txt", "b.txt"}));
  }
}

}  // namespace
}  // namespace dupereap
