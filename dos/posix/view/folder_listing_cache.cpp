// The cache's serving of views: a kept view checked and handed out, shared
// between threads where nothing needs changing, or a folder read afresh
// (see dos/posix/view/folder_listing_cache.h). How a folder is read into its
// view is dos/posix/view/folder_listing.cpp; the change notices and the
// layer's own erasures are folder_listing_cache_notices.cpp, the bounds and
// the forgetting of views folder_listing_cache_bounds.cpp.
#include "dos/posix/view/folder_listing_cache.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <optional>

#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/erasure_temp_name.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/view/folder_validation.h"
#include "dos/posix/view/pseudo_mounts.h"

namespace dupereap {

namespace {

// The cache this thread is within a SharedLookup of, and whether that
// look-up met something that needs the cache alone.
thread_local const FolderListingCache* shared_lookup_of = nullptr;
thread_local bool shared_lookup_refused = false;

// What a shared look-up answers where it would have to change the cache:
// an error that goes up as any other, the answer being void anyway.
int RefuseShared() {
  shared_lookup_refused = true;
  return EAGAIN;
}

}  // namespace

FolderListingCache::SharedLookup::SharedLookup(const FolderListingCache& cache) {
  shared_lookup_of = &cache;
  shared_lookup_refused = false;
}

FolderListingCache::SharedLookup::~SharedLookup() {
  shared_lookup_of = nullptr;
  shared_lookup_refused = false;
}

bool FolderListingCache::SharedLookup::Refused() const {
  return shared_lookup_refused;
}

bool FolderListingCache::InSharedLookup() const {
  return shared_lookup_of == this;
}

bool FolderListingCache::ServesShared() const {
  // Without notices each catch-up moves the mount epoch: not shared.
  return watch_ && !folders_of_watch_.empty() && awaiting_notice_.empty() &&
         watch_->Quiet();
}

void FolderListingCache::MarkUsed(const Kept& kept) const {
  const uint64_t now =
      std::atomic_ref<uint64_t>(use_clock_).fetch_add(1, std::memory_order_relaxed) + 1;
  std::atomic_ref<uint64_t>(kept.last_use).store(now, std::memory_order_relaxed);
}

bool FolderListingCache::Watched(const std::string& host_folder) const {
  auto it = listings_.find(host_folder);
  return it != listings_.end() && it->second.watch >= 0;
}

std::shared_ptr<const FolderListing> FolderListingCache::KeptView(
    const std::string& host_folder) const {
  auto it = listings_.find(host_folder);
  if (it == listings_.end()) return nullptr;
  return it->second.listing;
}

int FolderListingCache::Validity(const std::string& host_folder,
                                 const Kept& kept, bool follow_link,
                                 const EntryStat* listed_as) const {
  const struct stat& listed = kept.listing->FolderStat();
  // The host root cannot be moved or removed, and a mount over it shows
  // in the mount table: under notices, no path to it leads elsewhere.
  EntryStat root_as;
  if (listed_as == nullptr && kept.watch >= 0 && host_folder == "/") {
    root_as = EntryStat(listed);
    listed_as = &root_as;
  }
  struct stat now {};
  const bool look = kept.watch < 0 || listed_as == nullptr;
  if (look && (kept.watch >= 0 || kept.listing->Trusted())) {
    const HostAt at(host_folder);
    int rc = at.Ok() ? fstatat(at.Dir(), at.Name(), &now,
                               follow_link ? 0 : AT_SYMLINK_NOFOLLOW)
                     : -1;
    if (rc != 0) return errno != 0 ? errno : EIO;
  }
  // Watched, with no notice since it was read: the same entries, as long
  // as the path still leads to the folder that was read. Otherwise the
  // stamps must be those of a trusted listing.
  const bool now_a_folder = look && S_ISDIR(now.st_mode);
  const bool valid =
      kept.watch >= 0
          ? (look ? now_a_folder && SameInode(now, listed)
                  : SameInode(*listed_as, listed))
          : kept.listing->Trusted() && now_a_folder && SameStamps(now, listed);
  return valid ? 0 : -1;
}

int FolderListingCache::GetShared(const std::string& host_folder,
                                  bool follow_link,
                                  std::shared_ptr<const FolderListing>& out,
                                  const EntryStat* listed_as) const {
  auto it = listings_.find(host_folder);
  if (it == listings_.end()) return RefuseShared();
  const Kept& kept = it->second;
  if (Validity(host_folder, kept, follow_link, listed_as) != 0) {
    return RefuseShared();  // to be forgotten or read again, alone
  }
  MarkUsed(kept);
  out = kept.listing;
  return 0;
}

int FolderListingCache::Get(const std::string& host_folder, bool follow_link,
                            std::shared_ptr<const FolderListing>& out,
                            const EntryStat* listed_as) {
  if (InSharedLookup()) {
    return GetShared(host_folder, follow_link, out, listed_as);
  }
  auto it = listings_.find(host_folder);
  const uint64_t call = call_depth_ > 0 ? call_serial_ : 0;
  if (it != listings_.end()) {
    Kept& kept = it->second;
    // Found valid, or read, earlier in this same call: the call is
    // answered as of its start, and what it looks at is looked at once.
    if (call != 0 && kept.valid_in_call == call) {
      MarkUsed(kept);
      out = kept.listing;
      return 0;
    }
    const int validity = Validity(host_folder, kept, follow_link, listed_as);
    if (validity > 0) {
      Forget(it, false);
      return validity;
    }
    if (validity == 0) {
      kept.valid_in_call = call;
      MarkUsed(kept);
      out = kept.listing;
      return 0;
    }
  }
  // Read again, from the view it had (or one retired).
  if (it != listings_.end()) Forget(it, true);
  std::shared_ptr<const FolderListing> earlier;
  int earlier_watch = -1;
  if (auto r = retired_.find(host_folder); r != retired_.end()) {
    earlier = std::move(r->second.listing);
    earlier_watch = r->second.watch;
    EraseRetired(r);
  }
  return ReadInto(host_folder, follow_link, earlier.get(), out, earlier_watch);
}

int FolderListingCache::Fresh(const std::string& host_folder, bool follow_link,
                              std::shared_ptr<const FolderListing>& out) {
  if (auto it = listings_.find(host_folder); it != listings_.end()) {
    Forget(it, false);
  }
  if (auto r = retired_.find(host_folder); r != retired_.end()) {
    EraseRetired(r);
  }
  return ReadInto(host_folder, follow_link, nullptr, out);
}

namespace {

// Whether `host_folder`, whose stat is `st`, is the mount point of a pseudo
// file system. Asked at each read of a folder, however the path came to
// it: a view of its parent made before the mount still lists it as a plain
// folder (a mount moves none of the parent's stamps, makes no notice, and
// the parent's entries read again look the same, the mount point keeping
// the inode of the folder under it). The mount table is read only for a
// folder on another device than its parent's.
bool IsPseudoMountPoint(const std::string& host_folder, const struct stat& st) {
  if (host_folder.empty() || host_folder == "/") return false;
  const size_t slash = host_folder.find_last_of('/');
  const std::string parent =
      slash == 0 || slash == std::string::npos ? "/" : host_folder.substr(0, slash);
  struct stat parent_st {};
  const HostAt at(parent);
  if (!at.Ok() ||
      fstatat(at.Dir(), at.Name(), &parent_st, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  if (parent_st.st_dev == st.st_dev) return false;
  return PseudoMountPointsOfThisProcess().count(host_folder) != 0;
}

}  // namespace

int FolderListingCache::ReadInto(const std::string& host_folder,
                                 bool follow_link, const FolderListing* earlier,
                                 std::shared_ptr<const FolderListing>& out,
                                 int earlier_watch) {
  auto listing = std::make_shared<FolderListing>();
  ++reads_;
  int watch = -1;
  // Past the table's bound the watches of the views used least lately give
  // way: those views are kept by stamps from then on. So the folders in use
  // (the sweep's, where erasures are) stay watched.
  if (watch_ && earlier_watch < 0 && folders_of_watch_.size() >= most_watches_) {
    GiveUpLeastUsedWatches();
  }
  const bool may_watch =
      earlier_watch >= 0 || folders_of_watch_.size() < most_watches_;
  int err = FolderListing::Read(host_folder, follow_link, *listing, earlier,
                                may_watch ? watch_.get() : nullptr, &watch,
                                &rules_);
  if (watch >= 0) {
    auto known = folders_of_watch_.find(watch);
    if (known == folders_of_watch_.end() &&
        folders_of_watch_.size() >= most_watches_) {
      // A new watch after all (the folder was replaced): the view stands
      // by stamps, which its read took as for any unwatched folder.
      watch_->Unwatch(watch);
      watch = -1;
    } else {
      std::vector<std::string>& paths = folders_of_watch_[watch];
      if (std::find(paths.begin(), paths.end(), host_folder) == paths.end()) {
        paths.push_back(host_folder);
      }
    }
  }
  if (err != 0) return err;
  if (IsPseudoMountPoint(host_folder, listing->FolderStat())) return ENOENT;
  const size_t bytes = listing->MemoryBytes();
  // Too many bytes of views: those used least lately go, not all of them
  // (the folders of the rows under way, on either side, are mostly used
  // again at once).
  if (kept_bytes_ + bytes > most_bytes_) ForgetLeastUsed();
  ++generation_;
  listing->StampKeeping(watch >= 0, reads_);
  kept_bytes_ += bytes;
  listings_[host_folder] = Kept{listing, watch, {},
                                call_depth_ > 0 ? call_serial_ : 0,
                                ++use_clock_, bytes, {}, {}};
  out = std::move(listing);
  return 0;
}

}  // namespace dupereap
