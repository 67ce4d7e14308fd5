#include "platform/folder_listing_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include "platform/dos_names.h"
#include "platform/pseudo_mounts.h"

namespace dupereap {

namespace {

// More folders than this in the cache and it starts afresh.
constexpr size_t kMaxCachedFolders = 8192;

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool SameStamps(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
         Nanoseconds(a.st_mtim) == Nanoseconds(b.st_mtim) &&
         Nanoseconds(a.st_ctim) == Nanoseconds(b.st_ctim);
}

// How far below the listing's start a folder's stamps must lie for the
// listing to be trusted. File systems that keep whole milliseconds or
// coarser (FAT keeps 2 s) stamp a change with a time truncated to their
// tick, which can lie before a clock reading taken earlier.
int64_t RacyMarginNs(const struct stat& st) {
  bool coarse =
      st.st_mtim.tv_nsec % 1000000 == 0 || st.st_ctim.tv_nsec % 1000000 == 0;
  return coarse ? 2000000000LL : 1000000LL;
}

// The time the kernel stamps changes with (its coarse clock), so that every
// change made after this reading gets a stamp at or above it.
int64_t CoarseNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return Nanoseconds(now);
}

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

const ListedEntry* FolderListing::Find(std::string_view dos_name) const {
  auto it = by_key_.find(NameKey(dos_name));
  return it == by_key_.end() ? nullptr : &entries_[it->second];
}

const ListedEntry* FolderListing::FindHost(std::string_view host_name) const {
  auto it = by_host_name_.find(std::string(host_name));
  return it == by_host_name_.end() ? nullptr : &entries_[it->second];
}

int FolderListing::Read(const std::string& host_folder, bool follow_link,
                        FolderListing& out) {
  out = FolderListing();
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
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    int err = errno;
    close(fd);
    return err;
  }
  std::vector<HostEntry> found;
  std::unordered_map<std::string, int> key_count;
  for (;;) {
    errno = 0;  // readdir leaves it alone at the end; conversions do not
    struct dirent* d = readdir(dir);
    if (d == nullptr) break;
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    HostEntry e{std::string(name), DosNameOfHostName(name), {}};
    if (!e.dos_name) continue;  // never shown, so it collides with nothing
    if (fstatat(dirfd(dir), d->d_name, &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // gone since readdir
    }
    ++key_count[NameKey(*e.dos_name)];
    found.push_back(std::move(e));
  }
  int read_error = errno;
  closedir(dir);
  if (read_error != 0) return read_error;

  std::optional<std::set<std::string>> pseudo_mounts;
  for (HostEntry& e : found) {
    if (key_count[NameKey(*e.dos_name)] > 1) continue;  // case collision
    if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) continue;
    if (S_ISDIR(e.st.st_mode) && e.st.st_dev != out.folder_st_.st_dev) {
      if (!pseudo_mounts) pseudo_mounts = PseudoMountPointsOfThisProcess();
      if (pseudo_mounts->count(JoinHostPath(host_folder, e.host_name)))
        continue;
    }
    out.entries_.push_back(
        ListedEntry{std::move(*e.dos_name), std::move(e.host_name), e.st});
  }
  std::sort(out.entries_.begin(), out.entries_.end(),
            [](const ListedEntry& a, const ListedEntry& b) {
              return a.dos_name < b.dos_name;  // bytes, as unsigned char
            });
  for (size_t i = 0; i < out.entries_.size(); ++i) {
    out.by_key_.emplace(NameKey(out.entries_[i].dos_name), i);
    out.by_host_name_.emplace(out.entries_[i].host_name, i);
  }
  int64_t newest = std::max(Nanoseconds(out.folder_st_.st_mtim),
                            Nanoseconds(out.folder_st_.st_ctim));
  out.trusted_ = newest < started - RacyMarginNs(out.folder_st_);
  return 0;
}

int FolderListingCache::Get(const std::string& host_folder, bool follow_link,
                            std::shared_ptr<const FolderListing>& out) {
  auto it = listings_.find(host_folder);
  if (it != listings_.end() && it->second->Trusted()) {
    struct stat now {};
    int rc = follow_link ? stat(host_folder.c_str(), &now)
                         : lstat(host_folder.c_str(), &now);
    if (rc != 0) {
      int err = errno;
      listings_.erase(it);
      return err;
    }
    if (S_ISDIR(now.st_mode) && SameStamps(now, it->second->FolderStat())) {
      out = it->second;
      return 0;
    }
  }
  return Fresh(host_folder, follow_link, out);
}

int FolderListingCache::Fresh(const std::string& host_folder, bool follow_link,
                              std::shared_ptr<const FolderListing>& out) {
  auto listing = std::make_shared<FolderListing>();
  ++reads_;
  int err = FolderListing::Read(host_folder, follow_link, *listing);
  if (err != 0) {
    listings_.erase(host_folder);
    return err;
  }
  if (listings_.size() >= kMaxCachedFolders) listings_.clear();
  listings_[host_folder] = listing;
  out = std::move(listing);
  return 0;
}

void FolderListingCache::Drop(const std::string& host_folder) {
  std::string below = JoinHostPath(host_folder, "");
  listings_.erase(host_folder);
  for (auto it = listings_.lower_bound(below);
       it != listings_.end() &&
       it->first.compare(0, below.size(), below) == 0;) {
    it = listings_.erase(it);
  }
}

}  // namespace dupereap
