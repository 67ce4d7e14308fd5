// How the cache keeps its views by the kernel's change notices: the
// notices caught up with before each look-up, and the layer's own erasures,
// whose notices are expected and matched rather than taken for another
// program's change (see dos/posix/view/folder_listing_cache.h).
#include "dos/posix/view/folder_listing_cache.h"

#include <sys/inotify.h>

#include <algorithm>
#include <optional>

#include "dos/posix/host/erasure_temp_name.h"

namespace dupereap {

namespace {

// Whether a notice's `name` is that of the file `erasing` or one of the
// temporary names its erasure moves it to.
bool OfErasedName(const std::string& name, const std::string& erasing) {
  if (name == erasing) return true;
  std::optional<ErasureLeftoverName> temp = ParseErasureTempName(name);
  return temp && temp->own_name == erasing;
}

}  // namespace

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
