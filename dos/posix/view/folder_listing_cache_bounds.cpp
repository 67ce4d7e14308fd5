// What the cache keeps, and how it lets views go: its bounds in memory and
// in watches, the views retired (served no more, read from again) and those
// forgotten (see dos/posix/view/folder_listing_cache.h).
#include "dos/posix/view/folder_listing_cache.h"

#include <algorithm>
#include <cstdio>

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

}  // namespace

FolderListingCache::FolderListingCache(FolderValidation validation)
    : most_bytes_(kMostViewBytes), most_watches_(MostWatchesOfThisKernel()) {
  if (validation == FolderValidation::kChangeNotices) {
    watch_ = std::make_unique<FolderChangeWatch>();
    if (!watch_->Usable()) watch_.reset();
  }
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

}  // namespace dupereap
