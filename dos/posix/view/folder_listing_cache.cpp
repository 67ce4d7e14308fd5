// The cache's policy: when a kept view is served, read again, retired or
// forgotten (see dos/posix/view/folder_listing_cache.h). How a folder is read into
// its view is dos/posix/view/folder_listing.cpp.
#include "dos/posix/view/folder_listing_cache.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/erasure_temp_name.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/view/folder_validation.h"
#include "dos/posix/view/pseudo_mounts.h"

namespace dupereap {

namespace {

// The bytes of kept views past which those used least lately go (and as
// many of retired views): bounded by memory, not by a count of folders, so
// that every folder a run meets is read once. A view takes some 150 bytes
// an entry: 256 MiB hold the views of well over a million files.
constexpr size_t kMostViewBytes = size_t{256} << 20;
// The watch table's bound: half the kernel's limit of watches a user
// (max_user_watches, shared with the user's other programs; the kernel
// keeps some 1 KB a watch), within 1024..131072, 4096 when it cannot be
// read. Past it the least used watched views go on by stamps; a watch that
// fails all the same (ENOSPC) keeps its folder by stamps too.
size_t MostWatchesOfThisKernel() {
  static const size_t most = [] {
    size_t limit = 0;
    if (FILE* f = fopen("/proc/sys/fs/inotify/max_user_watches", "re")) {
      unsigned long long n = 0;
      if (fscanf(f, "%llu", &n) == 1) limit = static_cast<size_t>(n);
      fclose(f);
    }
    if (limit == 0) return size_t{4096};
    return std::clamp<size_t>(limit / 2, 1024, 131072);
  }();
  return most;
}

// Whether a notice's `name` is that of the file `erasing` or one of the
// temporary names its erasure moves it to.
bool OfErasedName(const std::string& name, const std::string& erasing) {
  if (name == erasing) return true;
  std::optional<ErasureLeftoverName> temp = ParseErasureTempName(name);
  return temp && temp->own_name == erasing;
}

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

FolderListingCache::FolderListingCache(FolderValidation validation)
    : most_bytes_(kMostViewBytes), most_watches_(MostWatchesOfThisKernel()) {
  if (validation == FolderValidation::kChangeNotices) {
    watch_ = std::make_unique<FolderChangeWatch>();
    if (!watch_->Usable()) watch_.reset();
  }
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

void FolderListingCache::CatchUp() {
  if (InSharedLookup()) return;  // ServesShared() found nothing queued
  if (call_depth_ > 0) {
    if (caught_up_in_call_) return;
    caught_up_in_call_ = true;
  }
  if (!watch_ || folders_of_watch_.empty()) {
    ++mount_epoch_;  // not asked: may have changed
    return;
  }
  notices_.clear();
  if (!watch_->Collect(notices_)) {
    ForgetAll(true);  // notices lost, or the mount table changed
    ++mount_epoch_;
    return;
  }
  for (const FolderChangeWatch::Notice& notice : notices_) TakeNotice(notice);
  // The kernel queues a notice before the change's call returns: an
  // erasure of this layer's whose notice is not in by now means the folder
  // is not what it is thought to be.
  while (!awaiting_notice_.empty()) {
    auto it = listings_.find(*awaiting_notice_.begin());
    if (it == listings_.end()) {
      awaiting_notice_.erase(awaiting_notice_.begin());
    } else {
      Forget(it, true);
    }
  }
}

void FolderListingCache::TakeNotice(const FolderChangeWatch::Notice& notice) {
  auto folders = folders_of_watch_.find(notice.watch);
  if (folders == folders_of_watch_.end()) return;  // no view kept by it
  const std::vector<std::string> paths = folders->second;
  if (notice.mask & IN_IGNORED) folders_of_watch_.erase(folders);
  for (const std::string& path : paths) {
    auto it = listings_.find(path);
    if (it == listings_.end() || it->second.watch != notice.watch) continue;
    Kept& kept = it->second;
    if (notice.name.empty()) {
      // The folder itself went, moved, or changed its permissions.
      ForgetFolderAndBelow(path, true);
      continue;
    }
    if ((notice.mask & ~IN_ISDIR) == IN_ATTRIB) continue;  // an entry's own
    if (!kept.erasing.empty() && OfErasedName(notice.name, kept.erasing)) {
      // Matched against the erasure's own when it ends.
      kept.notices_while_erasing.emplace_back(notice.mask, notice.name);
      continue;
    }
    auto own = std::find_if(
        kept.own_erasures.begin(), kept.own_erasures.end(),
        [&](const std::pair<uint32_t, std::string>& expected) {
          return (notice.mask & expected.first) != 0 &&
                 notice.name == expected.second;
        });
    if (own != kept.own_erasures.end()) {
      kept.own_erasures.erase(own);
      if (kept.own_erasures.empty()) awaiting_notice_.erase(path);
      continue;
    }
    // An entry came, went or moved: the view and whatever lies below the
    // entry are read again.
    Forget(it, true);
    ForgetFolderAndBelow(JoinHostPath(path, notice.name), true);
  }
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

void FolderListingCache::Forget(KeptMap::iterator it, bool as_earlier) {
  // The folder's watch stays: a view forgotten is mostly read again soon,
  // and watching a folder afresh costs the kernel a walk of its entries.
  const std::string& path = it->first;
  ++generation_;
  awaiting_notice_.erase(path);
  kept_bytes_ -= it->second.bytes;
  if (as_earlier) {
    if (auto r = retired_.find(path); r != retired_.end()) EraseRetired(r);
    if (retired_bytes_ + it->second.bytes > most_bytes_) DropOldestRetired();
    retired_bytes_ += it->second.bytes;
    retired_[path] = Retired{std::move(it->second.listing), it->second.bytes,
                             it->second.watch, ++use_clock_};
  }
  listings_.erase(it);
}

void FolderListingCache::EraseRetired(RetiredMap::iterator it) {
  retired_bytes_ -= it->second.bytes;
  retired_.erase(it);
}

void FolderListingCache::ReleaseWatch(const std::string& host_folder,
                                      int watch) {
  if (watch < 0) return;
  auto folders = folders_of_watch_.find(watch);
  if (folders == folders_of_watch_.end()) return;
  std::vector<std::string>& paths = folders->second;
  paths.erase(std::remove(paths.begin(), paths.end(), host_folder),
              paths.end());
  // Another path kept by the same watch (the same folder reached twice)
  // keeps it.
  for (const std::string& path : paths) {
    auto kept = listings_.find(path);
    if (kept != listings_.end() && kept->second.watch == watch) return;
  }
  folders_of_watch_.erase(folders);
  watch_->Unwatch(watch);
}

void FolderListingCache::GiveUpLeastUsedWatches() {
  // Watches no kept view stands on (views forgotten, their folders left
  // watched for the next read) go first.
  for (auto it = folders_of_watch_.begin(); it != folders_of_watch_.end();) {
    const bool in_use = std::any_of(
        it->second.begin(), it->second.end(), [&](const std::string& path) {
          auto kept = listings_.find(path);
          return kept != listings_.end() && kept->second.watch == it->first;
        });
    if (in_use) {
      ++it;
    } else {
      watch_->Unwatch(it->first);
      it = folders_of_watch_.erase(it);
    }
  }
  if (folders_of_watch_.size() < most_watches_ / 4 * 3) return;
  // Then a quarter of the table, least used first. A view kept by a watch
  // goes on by its stamps (rule 2): they are those of its read, which
  // trusted them or not as for any folder, and any change since that read,
  // noticed or not, has moved them. A view that awaits its own erasure's
  // notices, or was changed by one, no longer has its read's stamps: it is
  // retired and read again at its next use.
  std::vector<std::pair<uint64_t, KeptMap::iterator>> by_use;
  for (auto it = listings_.begin(); it != listings_.end(); ++it) {
    if (it->second.watch >= 0) by_use.emplace_back(it->second.last_use, it);
  }
  std::sort(by_use.begin(), by_use.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t to_give = std::max<size_t>(1, most_watches_ / 4);
  for (auto& [use, it] : by_use) {
    if (to_give == 0) break;
    --to_give;
    const std::string path = it->first;
    const int watch = it->second.watch;
    Kept& kept = it->second;
    ++generation_;
    if (!kept.own_erasures.empty() || !kept.erasing.empty() ||
        kept.listing->ErasedSinceRead() ||
        !kept.listing->Trusted()) {
      Forget(it, true);
    } else {
      // A view handed out earlier is never changed under its holder.
      if (kept.listing.use_count() > 1) {
        kept.listing = std::make_shared<FolderListing>(*kept.listing);
      }
      kept.listing->StampKeeping(false, kept.listing->ReadNumber());
      kept.watch = -1;
    }
    ReleaseWatch(path, watch);
  }
}

void FolderListingCache::ForgetLeastUsed() {
  std::vector<std::pair<uint64_t, KeptMap::iterator>> by_use;
  by_use.reserve(listings_.size());
  for (auto it = listings_.begin(); it != listings_.end(); ++it) {
    by_use.emplace_back(it->second.last_use, it);
  }
  std::sort(by_use.begin(), by_use.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [use, it] : by_use) {
    if (kept_bytes_ <= most_bytes_ / 4 * 3) break;
    const std::string path = it->first;
    const int watch = it->second.watch;
    Forget(it, false);
    if (auto r = retired_.find(path); r != retired_.end()) EraseRetired(r);
    ReleaseWatch(path, watch);
  }
}

void FolderListingCache::DropOldestRetired() {
  std::vector<std::pair<uint64_t, RetiredMap::iterator>> by_age;
  by_age.reserve(retired_.size());
  for (auto it = retired_.begin(); it != retired_.end(); ++it) {
    by_age.emplace_back(it->second.retired_at, it);
  }
  std::sort(by_age.begin(), by_age.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [age, it] : by_age) {
    if (retired_bytes_ <= most_bytes_ / 4 * 3) break;
    EraseRetired(it);
  }
}

void FolderListingCache::ForgetAll(bool as_earlier) {
  while (!listings_.empty()) Forget(listings_.begin(), as_earlier);
}

void FolderListingCache::ForgetFolderAndBelow(const std::string& host_folder,
                                              bool as_earlier) {
  std::string below = JoinHostPath(host_folder, "");
  if (auto it = listings_.find(host_folder); it != listings_.end()) {
    Forget(it, as_earlier);
  }
  for (auto it = listings_.lower_bound(below);
       it != listings_.end() &&
       it->first.compare(0, below.size(), below) == 0;) {
    Forget(it++, as_earlier);
  }
}

void FolderListingCache::Drop(const std::string& host_folder) {
  ForgetFolderAndBelow(host_folder, false);
  std::string below = JoinHostPath(host_folder, "");
  if (auto r = retired_.find(host_folder); r != retired_.end()) {
    EraseRetired(r);
  }
  for (auto it = retired_.lower_bound(below);
       it != retired_.end() && it->first.compare(0, below.size(), below) == 0;) {
    EraseRetired(it++);
  }
}

void FolderListingCache::SetRules(ViewRules rules) {
  const bool views_differ = rules.ViewsDifferFrom(rules_);
  rules_ = std::move(rules);
  if (!views_differ) return;
  // No view read under the old rules is served, nor read from.
  ForgetAll(false);
  while (!retired_.empty()) EraseRetired(retired_.begin());
}

void FolderListingCache::Retire(const std::string& host_folder) {
  auto it = listings_.find(host_folder);
  if (it != listings_.end()) Forget(it, true);
}

void FolderListingCache::Erased(const std::string& host_folder,
                                const std::string& host_name) {
  ErasedAwaiting(host_folder, host_name, {{IN_DELETE, host_name}});
}

void FolderListingCache::ErasedThrough(const std::string& host_folder,
                                       const std::string& host_name,
                                       const std::string& temp_name) {
  ErasedAwaiting(host_folder, host_name,
                 {{IN_MOVED_FROM, host_name},
                  {IN_MOVED_TO, temp_name},
                  {IN_DELETE, temp_name}});
}

void FolderListingCache::TrashedThrough(const std::string& host_folder,
                                        const std::string& host_name,
                                        const std::string& temp_name) {
  ErasedAwaiting(host_folder, host_name,
                 {{IN_MOVED_FROM, host_name},
                  {IN_MOVED_TO, temp_name},
                  {IN_MOVED_FROM, temp_name},
                  {IN_MOVED_TO, host_name},
                  {IN_MOVED_FROM, host_name}});
}

void FolderListingCache::ErasedAwaiting(
    const std::string& host_folder, const std::string& host_name,
    std::vector<std::pair<uint32_t, std::string>> own) {
  auto it = listings_.find(host_folder);
  if (it == listings_.end()) return;
  Kept& kept = it->second;
  if (kept.watch < 0) {
    Forget(it, true);
    return;
  }
  if (!kept.erasing.empty()) {
    // Begun with no lock held: the notices come meanwhile are the
    // erasure's own or another program's, which means a read again.
    const bool same = kept.erasing == host_name;
    kept.erasing.clear();
    for (const auto& notice : kept.notices_while_erasing) {
      auto expected = std::find_if(
          own.begin(), own.end(),
          [&](const std::pair<uint32_t, std::string>& e) {
            return (notice.first & e.first) != 0 && notice.second == e.second;
          });
      if (!same || expected == own.end()) {
        Forget(it, true);
        return;
      }
      own.erase(expected);
    }
    kept.notices_while_erasing.clear();
  }
  if (kept.listing.use_count() > 1) {
    kept.listing = std::make_shared<FolderListing>(*kept.listing);
  }
  ++generation_;
  kept.listing->MarkErased(host_name);
  if (own.empty()) return;  // all of them in already
  for (auto& notice : own) kept.own_erasures.push_back(std::move(notice));
  awaiting_notice_.insert(host_folder);
}

void FolderListingCache::BeginErasure(const std::string& host_folder,
                                      const std::string& host_name) {
  auto it = listings_.find(host_folder);
  if (it == listings_.end() || it->second.watch < 0) return;
  it->second.erasing = host_name;
  it->second.notices_while_erasing.clear();
}

void FolderListingCache::AbandonErasure(const std::string& host_folder) {
  auto it = listings_.find(host_folder);
  if (it == listings_.end() || it->second.erasing.empty()) return;
  Kept& kept = it->second;
  kept.erasing.clear();
  // Notices of the name came meanwhile, none of them this layer's.
  if (!kept.notices_while_erasing.empty()) Forget(it, true);
}

}  // namespace dupereap
