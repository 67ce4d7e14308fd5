/*
 * Remembers, in four slots reused in turn, the host folder in which an absolute path's last name
 * was looked up. FolderText cuts a path to the text that Find and Remember both use as the key. A
 * slot counts only while its generation equals the cache's, so a new generation retires every slot
 * at once unless FollowOwnErasure carries it over.
 */
#include "dos/posix/recent_folders.h"

#include <utility>

#include "text/sjis_text.h"

namespace dupereap {

std::optional<std::string_view> RecentFolders::FolderText(
    std::string_view path) {
  if (path.size() < 4 || path[1] != ':' ||
      !((path[0] >= 'a' && path[0] <= 'z') ||
        (path[0] >= 'A' && path[0] <= 'Z')) ||
      (path[2] != '\\' && path[2] != '/')) {
    return std::nullopt;
  }
  size_t separator = 2;
  bool colon = false;  // in the last name
  for (size_t i = 3; i < path.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(path[i]))) {
      if (i + 1 == path.size()) return std::nullopt;  // a lone lead byte
      // A trail byte can equal '\' (0x5C), so it is skipped and not taken for a separator.
      ++i;
    } else if (path[i] == '\\' || path[i] == '/') {
      separator = i;
      colon = false;
    } else if (path[i] == ':') {
      colon = true;
    }
  }
  std::string_view last = path.substr(separator + 1);
  if (last.empty() || last == "." || last == ".." || colon) {
    return std::nullopt;
  }
  // "c:\a\b.txt" gives "c:\a"; "c:\b.txt" gives "c:".
  return path.substr(0, separator);
}

const ResolvedFolder* RecentFolders::Find(const std::string& path) {
  cache_.CatchUp();
  std::optional<std::string_view> text = FolderText(path);
  if (!text) return nullptr;
  for (const ResolvedFolder& r : resolved_) {
    if (r.generation != cache_.Generation() || r.text != *text) continue;
    // A root that cannot be had now is walked to, and its refusal reported
    // by the walk.
    DosResult<FolderView> now =
        ViewOfFolder(cache_, drives_.Root(r.drive), true);
    // Asking for the root's view may itself advance the generation, so it is compared again here.
    if (!now.ok() || *now != r.root || r.generation != cache_.Generation()) {
      return nullptr;
    }
    // Points into the slot array, where a later Remember may overwrite it.
    return &r;
  }
  return nullptr;
}

void RecentFolders::Remember(const std::string& path, char drive,
                             const std::string& host,
                             const FolderView& listing, bool at_root) {
  std::optional<std::string_view> text = FolderText(path);
  if (!text) return;
  DosResult<FolderView> root = ViewOfFolder(cache_, drives_.Root(drive), true);
  if (!root.ok()) return;  // nothing to keep it by
  ResolvedFolder& r = resolved_[next_];
  next_ = (next_ + 1) % resolved_.size();
  r.text.assign(text->data(), text->size());
  r.generation = cache_.Generation();
  r.drive = drive;
  r.at_root = at_root;
  r.host = host;
  r.root = std::move(*root);
  r.listing = listing;
}

void RecentFolders::FollowOwnErasure(uint64_t before,
                                     const std::string& host_folder) {
  // With `before` at 7 only 8 passes: at 9 something else also moved the cache on, and the slots
  // stay stale.
  if (cache_.Generation() != before + 1) return;
  FolderView now = cache_.KeptView(host_folder);
  if (!now) return;
  for (ResolvedFolder& r : resolved_) {
    if (r.drive == 0 || r.generation != before) continue;  // 0: never kept
    r.generation = cache_.Generation();
    if (r.host == host_folder) r.listing = now;
    if (drives_.Root(r.drive) == host_folder) r.root = now;
  }
}

}  // namespace dupereap
