/*
 * Keeps one view per folder and decides at each request whether it can be handed out again or must
 * be replaced by a new reading. Get falls through to Fresh whenever the kept view fails a check,
 * and Fresh stores what it read through Keep. Views are shared with callers, so Retire and
 * TakeOwnErasure work on a copy where a holder could otherwise see the change.
 */
#include "dos/win32/folder_cache.h"

#include <algorithm>
#include <vector>

namespace dupereap::win32 {

DWORD FolderCache::Get(const std::wstring& folder, bool is_drive_root,
                       bool keep, FolderView& out) {
  auto it = kept_.find(folder);
  if (it != kept_.end() && keep && it->second.view->Kept()) {
    FolderStamp now;
    const DWORD error = ReadFolderStamp(folder, is_drive_root, now);
    // A failed look at the stamps is not returned; Fresh then tries the folder itself and reports
    // its own error.
    if (error == 0 && now == it->second.view->Stamp()) {
      it->second.last_use = ++uses_;
      out = it->second.view;
      return 0;
    }
  }
  return Fresh(folder, is_drive_root, keep, out);
}

DWORD FolderCache::Fresh(const std::wstring& folder, bool is_drive_root,
                         bool keep, FolderView& out) {
  auto it = kept_.find(folder);
  // This points into the kept entry, so the entry must stay in place until Read has returned.
  const FolderListing* earlier = it == kept_.end() ? nullptr : it->second.view.get();
  auto view = std::make_shared<FolderListing>();
  ++reads_;
  const DWORD error = FolderListing::Read(folder, is_drive_root, *view, earlier);
  if (error != 0) {
    kept_.erase(folder);
    return error;
  }
  // A distrusted view is still stored: Get will not serve it, but the next reading gets it as the
  // earlier one.
  if (!keep) view->Distrust();
  Keep(folder, view);
  out = std::move(view);
  return 0;
}

void FolderCache::Retire(const std::wstring& folder) {
  auto it = kept_.find(folder);
  if (it == kept_.end()) return;
  auto retired = std::make_shared<FolderListing>(*it->second.view);
  retired->Distrust();
  it->second.view = std::move(retired);
}

void FolderCache::TakeOwnErasure(const std::wstring& folder,
                                 std::wstring_view host_name,
                                 const FolderStamp& before,
                                 const FolderStamp& after) {
  auto it = kept_.find(folder);
  if (it == kept_.end()) return;
  const FolderListing& view = *it->second.view;
  const bool same_folder =
      after.volume == before.volume && after.index == before.index;
  // Stamps that did not move tell nothing of the erasure (a name another
  // reader keeps delete-pending goes later, and stamps the folder then).
  if (!view.Kept() || !(view.Stamp() == before) || !same_folder ||
      after == before) {
    Retire(folder);
    return;
  }
  // A view handed out earlier is never changed under its holder.
  if (it->second.view.use_count() > 1) {
    // From here `view` names the old object, not the one to be changed.
    it->second.view = std::make_shared<FolderListing>(view);
  }
  it->second.view->TakeOwnErasure(host_name, after);
}

void FolderCache::Keep(const std::wstring& folder,
                       std::shared_ptr<FolderListing> view) {
  // Replacing a folder already kept does not grow the map, so nothing is forgotten for it.
  if (kept_.size() >= kMaxKept && kept_.count(folder) == 0) {
    std::vector<uint64_t> uses;
    uses.reserve(kept_.size());
    for (const auto& [name, kept] : kept_) uses.push_back(kept.last_use);
    std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
    const uint64_t median = uses[uses.size() / 2];
    for (auto it = kept_.begin(); it != kept_.end();) {
      // Use numbers are distinct, so of 4096 entries the 2049 up to the median go and 2047 stay.
      it = it->second.last_use <= median ? kept_.erase(it) : std::next(it);
    }
  }
  kept_[folder] = Kept{std::move(view), ++uses_};
}

}  // namespace dupereap::win32
