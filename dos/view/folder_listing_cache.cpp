#include "dos/view/folder_listing_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include <sys/inotify.h>

#include "dos/view/change_stamps.h"
#include "dos/dos_names.h"
#include "dos/view/pseudo_mounts.h"

namespace dupereap {

namespace {

// More folders than this in the cache and it starts afresh (a sweep works
// on few folders at a time; 2048 views of 100 entries take some 80 MB).
constexpr size_t kMaxCachedFolders = 2048;
// More folders watched than this and the watches start afresh (the kernel
// keeps some 1 KB a watch; the smallest default limit is 8192 a user).
constexpr size_t kMaxWatches = 4096;

int64_t Nanoseconds(const struct timespec& t) { return StampNanoseconds(t); }

struct HostEntry {
  std::string host_name;
  std::optional<std::string> dos_name;
  struct stat st;
};

}  // namespace

std::string JoinHostPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

const std::vector<ListedEntry>& FolderListing::Entries() const {
  if (erased_count_ == 0) return body_->entries;
  if (!remaining_) {
    remaining_ = std::make_shared<std::vector<ListedEntry>>();
    remaining_->reserve(body_->entries.size() - erased_count_);
    for (size_t i = 0; i < body_->entries.size(); ++i) {
      if (!erased_[i]) remaining_->push_back(body_->entries[i]);
    }
  }
  return *remaining_;
}

const ListedEntry* FolderListing::Find(std::string_view dos_name) const {
  auto it = body_->by_key.find(NameKey(dos_name));
  if (it == body_->by_key.end() || IsErased(it->second)) return nullptr;
  return &body_->entries[it->second];
}

const ListedEntry* FolderListing::FindHost(std::string_view host_name) const {
  auto it = body_->by_host_name.find(std::string(host_name));
  if (it == body_->by_host_name.end() || IsErased(it->second)) return nullptr;
  return &body_->entries[it->second];
}

void FolderListing::MarkErased(std::string_view host_name) {
  auto it = body_->by_host_name.find(std::string(host_name));
  if (it == body_->by_host_name.end() || IsErased(it->second)) return;
  if (erased_.empty()) erased_.assign(body_->entries.size(), false);
  erased_[it->second] = true;
  ++erased_count_;
  remaining_.reset();
}

bool FolderListing::SameRawEntries(const Body& body, const std::string& names,
                                   const std::vector<RawEntry>& raw) {
  if (raw.size() != body.raw.size()) return false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const RawEntry& a = raw[i];
    const RawEntry& b = body.raw[i];
    if (a.inode != b.inode || a.type != b.type || a.type == DT_UNKNOWN ||
        a.name_size != b.name_size ||
        names.compare(a.name_offset, a.name_size, body.raw_names, b.name_offset,
                      b.name_size) != 0) {
      return false;
    }
  }
  return true;
}

bool FolderListing::EarlierViewLessRemoved(const Body& before,
                                           const std::string& names,
                                           const std::vector<RawEntry>& raw,
                                           Body& out) {
  if (raw.size() >= before.raw.size()) return false;
  // readdir keeps the order of the entries that stay. Every host entry now
  // must be one before, of the same name, inode and type; every one gone
  // must have been in the view. A left-out entry gone could let another
  // one in (the other of a case collision), so that takes a full read.
  std::unordered_map<std::string_view, bool> gone;  // host name -> listed
  size_t j = 0;
  for (size_t i = 0; i < before.raw.size(); ++i) {
    const RawEntry& b = before.raw[i];
    std::string_view b_name(before.raw_names.data() + b.name_offset,
                            b.name_size);
    if (j < raw.size()) {
      const RawEntry& a = raw[j];
      if (a.inode == b.inode && a.type == b.type && a.type != DT_UNKNOWN &&
          std::string_view(names.data() + a.name_offset, a.name_size) ==
              b_name) {
        ++j;
        continue;
      }
    }
    auto listed = before.by_host_name.find(std::string(b_name));
    if (listed == before.by_host_name.end() ||
        before.entries[listed->second].st.st_ino != b.inode) {
      return false;
    }
    gone.emplace(b_name, true);
  }
  if (j != raw.size()) return false;
  out.entries.reserve(before.entries.size() - gone.size());
  for (const ListedEntry& e : before.entries) {
    if (gone.count(e.host_name) == 0) out.entries.push_back(e);
  }
  out.by_key.reserve(out.entries.size());
  out.by_host_name.reserve(out.entries.size());
  for (size_t i = 0; i < out.entries.size(); ++i) {
    out.by_key.emplace(NameKey(out.entries[i].dos_name), i);
    out.by_host_name.emplace(out.entries[i].host_name, i);
  }
  return true;
}

int FolderListing::Read(const std::string& host_folder, bool follow_link,
                        FolderListing& out, const FolderListing* earlier,
                        FolderChangeWatch* watch, int* watch_id) {
  out = FolderListing();
  if (watch_id != nullptr) *watch_id = -1;
  int64_t started = CoarseNow();
  int flags =
      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
  int fd = open(host_folder.c_str(), flags);
  if (fd < 0) return errno;
  if (fstat(fd, &out.folder_st_) != 0) {
    int err = errno;
    close(fd);
    return err;
  }
  // Watched before the first entry is read: every change the reading may
  // miss makes a notice.
  if (watch != nullptr && watch_id != nullptr) *watch_id = watch->Watch(fd);
  // getdents64 straight on the descriptor: fdopendir would stat and fcntl
  // it again at every listing, and views are read very often.
  auto body = std::make_shared<Body>();
  alignas(8) char buffer[32768];
  for (;;) {
    ssize_t n = getdents64(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      return err;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += d->d_reclen;
      std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      body->raw.push_back(
          RawEntry{body->raw_names.size(), name.size(), d->d_ino, d->d_type});
      body->raw_names += name;
    }
  }
  // The same names with the same inodes and types as in the earlier view:
  // the same host entries, so the same view (only entries' stamps may be
  // old, and the view's users stat a file again before relying on them).
  if (earlier != nullptr &&
      SameRawEntries(*earlier->body_, body->raw_names, body->raw)) {
    close(fd);
    out.body_ = earlier->body_;
    int64_t newest = std::max(Nanoseconds(out.folder_st_.st_mtim),
                              Nanoseconds(out.folder_st_.st_ctim));
    out.trusted_ = newest < started - RacyMarginNs(out.folder_st_);
    return 0;
  }
  // Only entries of the earlier view gone (as after an erase): the rest is
  // the earlier view without them.
  if (earlier != nullptr &&
      EarlierViewLessRemoved(*earlier->body_, body->raw_names, body->raw,
                             *body)) {
    close(fd);
    out.body_ = std::move(body);
    int64_t newest = std::max(Nanoseconds(out.folder_st_.st_mtim),
                              Nanoseconds(out.folder_st_.st_ctim));
    out.trusted_ = newest < started - RacyMarginNs(out.folder_st_);
    return 0;
  }
  std::vector<HostEntry> found;
  std::unordered_map<std::string, int> key_count;
  bool stats_all_read = true;
  for (const RawEntry& raw : body->raw) {
    const std::string host_name =
        body->raw_names.substr(raw.name_offset, raw.name_size);
    std::string_view name = host_name;
    // A regular file listed before under this name and inode number is the
    // same host file: the inode's type cannot have changed, and a file
    // mounted over it would have another. Only its stamps may be old, and
    // a view's users stat a file again before they rely on them.
    const ListedEntry* before = earlier != nullptr && raw.type == DT_REG
                                    ? earlier->FindHost(name)
                                    : nullptr;
    if (before != nullptr && S_ISREG(before->st.st_mode) &&
        before->st.st_ino == raw.inode &&
        before->st.st_dev == out.folder_st_.st_dev) {
      found.push_back(
          HostEntry{std::string(name), before->dos_name, before->st});
      ++key_count[NameKey(before->dos_name)];
      stats_all_read = false;
      continue;
    }
    HostEntry e{std::string(name), DosNameOfHostName(name), {}};
    if (!e.dos_name) continue;  // never shown, so it collides with nothing
    if (fstatat(fd, host_name.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // gone since readdir
    }
    ++key_count[NameKey(*e.dos_name)];
    found.push_back(std::move(e));
  }
  close(fd);

  std::optional<std::set<std::string>> pseudo_mounts;
  for (HostEntry& e : found) {
    if (key_count[NameKey(*e.dos_name)] > 1) continue;  // case collision
    if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) continue;
    if (S_ISDIR(e.st.st_mode) && e.st.st_dev != out.folder_st_.st_dev) {
      if (!pseudo_mounts) pseudo_mounts = PseudoMountPointsOfThisProcess();
      if (pseudo_mounts->count(JoinHostPath(host_folder, e.host_name)))
        continue;
    }
    body->entries.push_back(
        ListedEntry{std::move(*e.dos_name), std::move(e.host_name), e.st});
  }
  std::sort(body->entries.begin(), body->entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) {
              return a.dos_name < b.dos_name;  // bytes, as unsigned char
            });
  for (size_t i = 0; i < body->entries.size(); ++i) {
    body->by_key.emplace(NameKey(body->entries[i].dos_name), i);
    body->by_host_name.emplace(body->entries[i].host_name, i);
  }
  out.body_ = std::move(body);
  out.stats_all_read_ = stats_all_read;
  int64_t newest = std::max(Nanoseconds(out.folder_st_.st_mtim),
                            Nanoseconds(out.folder_st_.st_ctim));
  out.trusted_ = newest < started - RacyMarginNs(out.folder_st_);
  return 0;
}

namespace {

bool SameFolder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

FolderListingCache::FolderListingCache(Validation validation) {
  if (validation == Validation::kChangeNotices) {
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
  if (!watch_ || folders_of_watch_.empty()) return;
  notices_.clear();
  if (!watch_->Collect(notices_)) {
    ForgetAll(true);  // notices lost, or the mount table changed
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

int FolderListingCache::Get(const std::string& host_folder, bool follow_link,
                            std::shared_ptr<const FolderListing>& out,
                            const struct stat* listed_as) {
  auto it = listings_.find(host_folder);
  if (it != listings_.end()) {
    const Kept& kept = it->second;
    const struct stat& listed = kept.listing->FolderStat();
    // The host root cannot be moved or removed, and a mount over it shows
    // in the mount table: under notices, no path to it leads elsewhere.
    if (listed_as == nullptr && kept.watch >= 0 && host_folder == "/") {
      listed_as = &listed;
    }
    struct stat now {};
    const bool look = kept.watch < 0 || listed_as == nullptr;
    if (look && (kept.watch >= 0 || kept.listing->Trusted())) {
      int rc = follow_link ? stat(host_folder.c_str(), &now)
                           : lstat(host_folder.c_str(), &now);
      if (rc != 0) {
        int err = errno;
        Forget(it, false);
        return err;
      }
    }
    // Watched, with no notice since it was read: the same entries, as long
    // as the path still leads to the folder that was read. Otherwise the
    // stamps must be those of a trusted listing.
    const bool now_a_folder = look && S_ISDIR(now.st_mode);
    const bool valid =
        kept.watch >= 0
            ? (look ? now_a_folder && SameFolder(now, listed)
                    : SameFolder(*listed_as, listed))
            : kept.listing->Trusted() && now_a_folder &&
                  SameStamps(now, listed);
    if (valid) {
      out = kept.listing;
      return 0;
    }
  }
  // Read again, from the view it had (or one retired).
  if (it != listings_.end()) Forget(it, true);
  std::shared_ptr<const FolderListing> earlier;
  if (auto r = retired_.find(host_folder); r != retired_.end()) {
    earlier = std::move(r->second);
    retired_.erase(r);
  }
  return ReadInto(host_folder, follow_link, earlier.get(), out);
}

int FolderListingCache::Fresh(const std::string& host_folder, bool follow_link,
                              std::shared_ptr<const FolderListing>& out) {
  if (auto it = listings_.find(host_folder); it != listings_.end()) {
    Forget(it, false);
  }
  retired_.erase(host_folder);
  return ReadInto(host_folder, follow_link, nullptr, out);
}

int FolderListingCache::ReadInto(const std::string& host_folder,
                                 bool follow_link, const FolderListing* earlier,
                                 std::shared_ptr<const FolderListing>& out) {
  auto listing = std::make_shared<FolderListing>();
  ++reads_;
  int watch = -1;
  int err = FolderListing::Read(host_folder, follow_link, *listing, earlier,
                                watch_.get(), &watch);
  listing->read_number_ = reads_;
  if (watch >= 0) {
    std::vector<std::string>& paths = folders_of_watch_[watch];
    if (std::find(paths.begin(), paths.end(), host_folder) == paths.end()) {
      paths.push_back(host_folder);
    }
  }
  if (err != 0) return err;
  if (listings_.size() >= kMaxCachedFolders) ForgetAll(false);
  if (folders_of_watch_.size() > kMaxWatches) {
    // Watches of folders long left: all go, and the views kept by them.
    ForgetAll(true);
    for (const auto& entry : folders_of_watch_) watch_->Unwatch(entry.first);
    folders_of_watch_.clear();
    // Read again under a watch of its own.
    return ReadInto(host_folder, follow_link, earlier, out);
  }
  ++generation_;
  listing->kept_by_notices_ = watch >= 0;
  listings_[host_folder] = Kept{listing, watch, {}};
  out = std::move(listing);
  return 0;
}

void FolderListingCache::Forget(KeptMap::iterator it, bool as_earlier) {
  // The folder's watch stays: a view forgotten is mostly read again soon,
  // and watching a folder afresh costs the kernel a walk of its entries.
  const std::string& path = it->first;
  ++generation_;
  awaiting_notice_.erase(path);
  if (as_earlier) {
    if (retired_.size() >= kMaxCachedFolders) retired_.clear();
    retired_[path] = std::move(it->second.listing);
  }
  listings_.erase(it);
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
  retired_.erase(host_folder);
  for (auto it = retired_.lower_bound(below);
       it != retired_.end() && it->first.compare(0, below.size(), below) == 0;) {
    it = retired_.erase(it);
  }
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
  if (kept.listing.use_count() > 1) {
    kept.listing = std::make_shared<FolderListing>(*kept.listing);
  }
  ++generation_;
  kept.listing->MarkErased(host_name);
  for (auto& notice : own) kept.own_erasures.push_back(std::move(notice));
  awaiting_notice_.insert(host_folder);
}

}  // namespace dupereap
