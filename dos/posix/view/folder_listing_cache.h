// A cache of the DOS views of host folders (dos/posix/view/folder_listing.h),
// so that resolving a path neither lists nor looks at folders each time.
//
// A view is reused only while nothing tells of a change. A folder watched by
// change notices (dos/posix/view/folder_change_watch.h) is unchanged while no
// notice came for it, since the kernel queues a notice before the changing
// call returns; the path to it must still lead to the folder that was read,
// which the parent's view tells where the path came through one. Any other
// folder is looked at each time: its device, inode, change and modification
// times must be those of a listing made after its stamps had settled, for a
// change in the tick of the listing could leave them the same (git's "racy
// git" problem, dos/posix/host/change_stamps.h).
//
// This layer's own erasures need not throw a watched view away: the view
// goes on without the erased entry and awaits the erasure's own notices. Any
// other notice, or those notices missing by the next CatchUp(), means the
// folder is not what it was thought to be, and it is read again.
//
// A view forgotten is mostly retired rather than dropped: it is never served
// again, but the folder's next read starts from it (FolderListing::Read),
// which spares stat'ing the entries that stayed. The generation count lets a
// user of the views tell that none of them changed since it last looked.
//
// Threads: the cache has no lock of its own; its user holds one. Look-ups
// by several threads at once (SharedLookup, the user's lock held shared)
// are served from views kept and still valid, which are never changed once
// handed out (a view to change is copied first); anything that would change
// the cache, taking the notices in above all, is refused to them and done
// by one thread holding the lock alone. An erasure of this layer's may make
// its host calls with no lock held: the notices of its file's name come
// meanwhile are set aside for it (BeginErasure).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/posix/view/folder_change_watch.h"
#include "dos/posix/view/folder_listing.h"
#include "dos/posix/view/folder_validation.h"
#include "dos/posix/view/view_rules.h"

namespace dupereap {

// Listings by host folder. A view is reused while nothing tells of a change:
// for a watched folder (dos/posix/view/folder_change_watch.h), no change notice
// since it was read and the folder still the one its parent lists; for any
// other, the folder's device, inode, change and modification times still
// what they were at a trusted listing.
class FolderListingCache {
 public:
  explicit FolderListingCache(
      FolderValidation validation = FolderValidation::kChangeNotices);
  FolderListingCache(const FolderListingCache&) = delete;
  FolderListingCache& operator=(const FolderListingCache&) = delete;

  // Takes in the change notices queued so far; once before each path is
  // resolved, so that a view is as new as the last call. Within a CallScope
  // only its first CatchUp() takes them in.
  void CatchUp();

  // One call of the services, answered as of its start: change notices are
  // taken in once for all the paths it resolves, however many, and a folder
  // kept by stamps is looked at once, however many of its paths pass
  // through it. A change made by another program while the call runs shows
  // at the next call, as it would had it come a moment later; every look
  // that a call makes at an entry itself (a stat, an open) is still its
  // own. Scopes may nest; the outermost one is the call. It holds no lock:
  // the front holds the cache alone around it. Within a SharedLookup it
  // does nothing (the look-up changes nothing to be answered as of).
  class CallScope {
   public:
    explicit CallScope(FolderListingCache& cache) : cache_(cache) {
      if (cache_.InSharedLookup()) return;
      if (cache_.call_depth_++ == 0) ++cache_.call_serial_;
    }
    ~CallScope() {
      if (cache_.InSharedLookup()) return;
      if (--cache_.call_depth_ == 0) cache_.caught_up_in_call_ = false;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    FolderListingCache& cache_;
  };

  // A look-up made by several threads at once, each holding the front's
  // lock shared: within it the cache serves kept views that are still valid
  // and changes nothing but their use stamps (atomically). Whatever would
  // change it (a view to read or forget, notices to take in, a folder to
  // remember) is refused instead: the look-up is then made again with the
  // cache held alone. Begin one only where ServesShared() said so, under
  // the same hold of the lock.
  class SharedLookup {
   public:
    explicit SharedLookup(const FolderListingCache& cache);
    ~SharedLookup();
    SharedLookup(const SharedLookup&) = delete;
    SharedLookup& operator=(const SharedLookup&) = delete;
    // Whether something needed the cache alone: the answer is void.
    bool Refused() const;
  };
  // Whether look-ups may be served shared now: change notices are in use,
  // none is queued, and no erasure of this layer's awaits its own. (A
  // notice queued after this answer is for the next call, as it would be
  // had it come a moment later.)
  bool ServesShared() const;
  // Whether this thread is within a SharedLookup of this cache.
  bool InSharedLookup() const;

  // This layer is about to erase the file `host_name` of `host_folder` by
  // moving it aside, with no lock held for the host's calls: until the
  // erasure ends (Erased*, Retire, or AbandonErasure) the notices of that
  // name and of its temporary names are set aside, to be matched against
  // the erasure's own when it ends, rather than taken as another program's
  // change (which would read the folder again at every erasure). One
  // erasure at a time.
  void BeginErasure(const std::string& host_folder,
                    const std::string& host_name);
  // The erasure begun made no change after all (its move aside failed).
  void AbandonErasure(const std::string& host_folder);
  // The view of `host_folder`, from the cache when still valid, else read
  // afresh. `listed_as` is the folder's entry in its parent's view, where
  // the path came through one: then a watched folder is not looked at
  // again. Returns 0 or the errno.
  int Get(const std::string& host_folder, bool follow_link,
          std::shared_ptr<const FolderListing>& out,
          const EntryStat* listed_as = nullptr);
  // The view read afresh (and kept for later lookups). Returns 0 or errno.
  int Fresh(const std::string& host_folder, bool follow_link,
            std::shared_ptr<const FolderListing>& out);
  // Forgets `host_folder` and every folder below it.
  void Drop(const std::string& host_folder);
  // Never serves the view of `host_folder` again, but keeps it to read the
  // folder's next view from (see FolderListing::Read).
  void Retire(const std::string& host_folder);
  // This layer itself erased the file `host_name` of `host_folder`: a
  // watched folder's view goes on without it, and is read again if any
  // other change shows or the erasure's own notice does not come.
  void Erased(const std::string& host_folder, const std::string& host_name);
  // The same for an erasure made by moving the file to `temp_name` of the
  // same folder first, then removing that name (dos/posix/host_erasure.h).
  void ErasedThrough(const std::string& host_folder,
                     const std::string& host_name,
                     const std::string& temp_name);

  // The same for a file moved to `temp_name` of the same folder, back to
  // its name, then out of the folder (into a trash).
  void TrashedThrough(const std::string& host_folder,
                      const std::string& host_name,
                      const std::string& temp_name);

  // What the views leave out and show beyond each entry's own name and
  // kind (dos/posix/view/view_rules.h): at first the trash of this
  // process's environment, put-backs everywhere and none shown. A change
  // that shows in the views forgets every view, retired ones too.
  const ViewRules& Rules() const { return rules_; }
  void SetRules(ViewRules rules);

  // The view kept now for `host_folder`, as it is, or null.
  std::shared_ptr<const FolderListing> KeptView(
      const std::string& host_folder) const;

  // How many folders were read from the disk so far, and whether a folder's
  // view is kept by change notices (for tests of the cache's use).
  int64_t Reads() const { return reads_; }
  // About how many bytes the kept views hold, and the retired ones.
  size_t KeptBytes() const { return kept_bytes_; }
  size_t RetiredBytes() const { return retired_bytes_; }
  // Sets the bounds: past `most_bytes` of kept views (and as many of
  // retired ones) those used least lately go; past `most_watches` watched
  // folders, a folder newly read is kept by stamps instead. For tests; the
  // defaults hold every folder of any run the machine has memory for.
  void SetBounds(size_t most_bytes, size_t most_watches) {
    most_bytes_ = most_bytes;
    most_watches_ = most_watches;
  }
  bool Watched(const std::string& host_folder) const;
  // Changes whenever a view is read, changed or forgotten: while it stays,
  // every view kept is the one served before.
  uint64_t Generation() const { return generation_; }
  // While it stays, nothing was mounted or unmounted in this process's
  // namespace, so a device number still names the file system it named.
  // Under change notices it changes when the mount table's signal comes
  // (or notices were lost); where nothing tells, at every catch-up.
  uint64_t MountEpoch() const { return mount_epoch_; }

 private:
  struct Kept {
    std::shared_ptr<FolderListing> listing;
    int watch = -1;  // -1: checked by stamps
    // Notices of this layer's own erasures that have not come yet: the
    // kernel's IN_* bit and the entry's host name.
    std::vector<std::pair<uint32_t, std::string>> own_erasures;
    // The call (call_serial_) that last found it valid or read it.
    uint64_t valid_in_call = 0;
    // When it was last served or read (use_clock_), for the views to
    // forget first when there are too many.
    mutable uint64_t last_use = 0;
    size_t bytes = 0;  // listing->MemoryBytes() when kept
    // The host name of the file an erasure begun (BeginErasure) is taking
    // away, and the notices of it and its temporary names come meanwhile.
    std::string erasing;
    std::vector<std::pair<uint32_t, std::string>> notices_while_erasing;
  };
  using KeptMap = std::map<std::string, Kept>;
  // A view never served again, kept as the base of its folder's next read,
  // with the watch it was kept by (-1: none).
  struct Retired {
    std::shared_ptr<const FolderListing> listing;
    size_t bytes = 0;
    int watch = -1;
    uint64_t retired_at = 0;  // use_clock_ then
  };
  using RetiredMap = std::map<std::string, Retired>;

  // Whether the kept view `kept` of `host_folder` may be served: 0 when
  // valid, -1 when not (to be read again), else the errno of the look at
  // the folder. Changes nothing.
  int Validity(const std::string& host_folder, const Kept& kept,
               bool follow_link, const EntryStat* listed_as) const;
  // Get() within a SharedLookup: a kept view still valid, or refused.
  int GetShared(const std::string& host_folder, bool follow_link,
                std::shared_ptr<const FolderListing>& out,
                const EntryStat* listed_as) const;
  // Marks the use of `kept` now; safe for readers side by side.
  void MarkUsed(const Kept& kept) const;

  int ReadInto(const std::string& host_folder, bool follow_link,
               const FolderListing* earlier,
               std::shared_ptr<const FolderListing>& out,
               int earlier_watch = -1);
  // Removes a kept view (its folder stays watched, for the next read);
  // keeps it as the base of the next read when `as_earlier`.
  void Forget(KeptMap::iterator it, bool as_earlier);
  void ForgetAll(bool as_earlier);
  // Drops the views used least lately, and their watches, until the kept
  // views hold three quarters of the budget.
  void ForgetLeastUsed();
  // Drops the retired views retired first until they hold three quarters
  // of the budget.
  void DropOldestRetired();
  // `host_folder` no longer needs `watch`: the watch goes when no other
  // path of the table is kept by it.
  void ReleaseWatch(const std::string& host_folder, int watch);
  void EraseRetired(RetiredMap::iterator it);
  // Makes room in the watch table: drops the watches no kept view stands
  // on, then moves the least used quarter of watched views to stamps.
  void GiveUpLeastUsedWatches();
  void ForgetFolderAndBelow(const std::string& host_folder, bool as_earlier);
  void TakeNotice(const FolderChangeWatch::Notice& notice);
  // The view of `host_folder` goes on without `host_name`, awaiting the
  // notices `own` of the erasure.
  void ErasedAwaiting(const std::string& host_folder,
                      const std::string& host_name,
                      std::vector<std::pair<uint32_t, std::string>> own);

  ViewRules rules_ = ViewRules::OfProcess();
  KeptMap listings_;
  RetiredMap retired_;
  std::unique_ptr<FolderChangeWatch> watch_;  // null: stamps only
  std::map<int, std::vector<std::string>> folders_of_watch_;
  std::set<std::string> awaiting_notice_;  // folders with own_erasures
  std::vector<FolderChangeWatch::Notice> notices_;
  int64_t reads_ = 0;
  size_t kept_bytes_ = 0;
  size_t retired_bytes_ = 0;
  size_t most_bytes_;
  size_t most_watches_;
  uint64_t generation_ = 0;
  uint64_t mount_epoch_ = 0;
  int call_depth_ = 0;              // CallScopes open
  uint64_t call_serial_ = 0;        // the outermost CallScopes so far
  // Advanced by readers side by side too (through std::atomic_ref), as are
  // the kept views' last_use.
  mutable uint64_t use_clock_ = 0;
  bool caught_up_in_call_ = false;  // this call took the notices in
};

}  // namespace dupereap
