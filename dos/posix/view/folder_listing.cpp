// Reading a host folder into its DOS view, and telling what of an earlier
// view still holds (see dos/posix/view/folder_listing.h).
//
// The folder is listed with getdents64 straight on its descriptor: fdopendir
// would stat and fcntl it again at every read, and views are read very often.
// The folder's stat is taken before its first entry is read, and the view is
// trusted only when that stat's stamps had settled before the read began
// (dos/posix/host/change_stamps.h): then any change the read may have missed
// stamps the folder anew, and whoever compares the stamps sees them move.
#include "dos/posix/view/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "dos/dos_names.h"
#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/erasure_temp_name.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/view/pseudo_mounts.h"

namespace dupereap {

namespace {

// A host entry being listed: its DOS name, unless it has none.
struct HostEntry {
  std::string host_name;
  std::optional<std::string> dos_name;
  struct stat st;
  // A leftover shown as put back: the own name it goes under (else empty).
  std::string shown_name = {};
};

}  // namespace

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

namespace {

// Heap bytes of a string beyond its own object (none within the small
// string buffer).
size_t StringHeapBytes(const std::string& s) {
  return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

}  // namespace

size_t FolderListing::MemoryBytes() const {
  const Body& b = *body_;
  size_t bytes = sizeof(FolderListing) + sizeof(Body) +
                 b.entries.capacity() * sizeof(ListedEntry) +
                 b.by_key.HeapBytes() + b.by_host_name.HeapBytes() +
                 b.left_out.capacity() * sizeof(LeftOutName) +
                 b.shown_put_backs.capacity() * sizeof(ShownPutBack) +
                 b.raw_names.capacity() + b.raw.capacity() * sizeof(RawEntry) +
                 erased_.capacity() / 8;
  for (const ListedEntry& e : b.entries) {
    bytes += StringHeapBytes(e.dos_name) + StringHeapBytes(e.host_name);
  }
  for (const LeftOutName& l : b.left_out) bytes += StringHeapBytes(l.host_name);
  for (const ShownPutBack& p : b.shown_put_backs) {
    bytes += StringHeapBytes(p.temp_name) + StringHeapBytes(p.own_name);
  }
  if (remaining_) bytes += remaining_->capacity() * sizeof(ListedEntry);
  return bytes;
}

void FolderListing::Body::IndexEntries() {
  by_key.Build(entries.size(), [this](size_t i) -> std::string_view {
    return entries[i].dos_name;
  });
  by_host_name.Build(entries.size(), [this](size_t i) -> std::string_view {
    return entries[i].host_name;
  });
}

size_t FolderListing::Body::IndexOfDosName(std::string_view dos_name) const {
  return by_key.Find(dos_name, [this](size_t i) -> std::string_view {
    return entries[i].dos_name;
  });
}

size_t FolderListing::Body::IndexOfHostName(std::string_view host_name) const {
  return by_host_name.Find(host_name, [this](size_t i) -> std::string_view {
    return entries[i].host_name;
  });
}

const ListedEntry* FolderListing::Find(std::string_view dos_name) const {
  const size_t i = body_->IndexOfDosName(dos_name);
  if (i == NameHashIndex<NameCase::kIgnored>::kNone || IsErased(i)) {
    return nullptr;
  }
  return &body_->entries[i];
}

const ListedEntry* FolderListing::FindHost(std::string_view host_name) const {
  const size_t i = body_->IndexOfHostName(host_name);
  if (i == NameHashIndex<NameCase::kExact>::kNone || IsErased(i)) {
    return nullptr;
  }
  return &body_->entries[i];
}

void FolderListing::MarkErased(std::string_view host_name) {
  const size_t i = body_->IndexOfHostName(host_name);
  if (i == NameHashIndex<NameCase::kExact>::kNone || IsErased(i)) return;
  if (erased_.empty()) erased_.assign(body_->entries.size(), false);
  erased_[i] = true;
  ++erased_count_;
  remaining_.reset();
}

bool FolderListing::SameRawEntries(const Body& body, const std::string& names,
                                   const std::vector<RawEntry>& raw) {
  if (raw.size() != body.raw.size() || !body.raw_inodes_are_entries) {
    return false;
  }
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
  if (raw.size() >= before.raw.size() || !before.raw_inodes_are_entries) {
    return false;
  }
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
    const size_t listed = before.IndexOfHostName(b_name);
    if (listed == NameHashIndex<NameCase::kExact>::kNone ||
        before.entries[listed].st.st_ino != b.inode) {
      return false;
    }
    gone.emplace(b_name, true);
  }
  if (j != raw.size()) return false;
  // A leftover shown as put back that went frees its own name for another
  // leftover: that too takes a full read.
  for (const ShownPutBack& p : before.shown_put_backs) {
    if (gone.count(p.temp_name) != 0) return false;
  }
  out.left_out = before.left_out;  // every entry gone was one of the view's
  out.shown_put_backs = before.shown_put_backs;
  out.entries.reserve(before.entries.size() - gone.size());
  for (const ListedEntry& e : before.entries) {
    if (gone.count(e.host_name) == 0) out.entries.push_back(e);
  }
  out.IndexEntries();
  return true;
}

namespace {

// The leftovers of `raw_names` (the host entries of the folder open at
// `fd`) that a preview shows as put back, temporary name -> own name: as
// the real search puts them back, in the order of their temporary names,
// each only under an own name no entry has (nor one put back before it),
// and only a plain file with a DOS name (one without is left out for its
// name, never put back).
std::map<std::string, std::string> PutBacksToShow(
    int fd, const std::vector<std::string_view>& raw_names) {
  std::map<std::string, std::string> shown;
  std::set<std::string, std::less<>> taken(raw_names.begin(), raw_names.end());
  std::vector<std::string_view> leftovers;
  for (const std::string_view name : raw_names) {
    const std::optional<ErasureLeftoverName> leftover =
        ParseErasureTempName(name);
    if (leftover && MayPutBack(*leftover)) leftovers.push_back(name);
  }
  std::sort(leftovers.begin(), leftovers.end());
  for (const std::string_view name : leftovers) {
    std::string own = ParseErasureTempName(name)->own_name;
    if (taken.count(own) != 0 || !DosNameOfHostName(name)) continue;
    struct stat st {};
    const std::string host_name(name);
    if (fstatat(fd, host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    taken.insert(own);
    shown.emplace(host_name, std::move(own));
  }
  return shown;
}

}  // namespace

int FolderListing::Read(const std::string& host_folder, bool follow_link,
                        FolderListing& out, const FolderListing* earlier,
                        FolderChangeWatch* watch, int* watch_id,
                        const ViewRules* rules) {
  out = FolderListing();
  if (watch_id != nullptr) *watch_id = -1;
  int64_t started = CoarseNow();
  int flags =
      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
  const HostAt at(host_folder);
  if (!at.Ok()) return errno;
  int fd = openat(at.Dir(), at.Name(), flags);
  if (fd < 0) return errno;
  if (fstat(fd, &out.folder_st_) != 0) {
    int err = errno;
    close(fd);
    return err;
  }
  // Watched before the first entry is read: every change the reading may
  // miss makes a notice.
  if (watch != nullptr && watch_id != nullptr) *watch_id = watch->Watch(fd);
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
          RawEntry{d->d_ino, static_cast<uint32_t>(body->raw_names.size()),
                   static_cast<uint16_t>(name.size()), d->d_type});
      body->raw_names += name;
    }
  }
  if (body->raw_names.size() > UINT32_MAX) {  // beyond RawEntry's offsets
    close(fd);
    return EOVERFLOW;
  }
  // The same names with the same inodes and types as in the earlier view:
  // the same host entries, so the same view (only entries' stamps may be
  // old, and the view's users stat a file again before relying on them).
  if (earlier != nullptr &&
      SameRawEntries(*earlier->body_, body->raw_names, body->raw)) {
    close(fd);
    out.body_ = earlier->body_;
    out.info_.trusted = StampsSettledBefore(out.folder_st_, started);
    return 0;
  }
  // Kept with the view from here on: no room left over from their growth.
  body->raw.shrink_to_fit();
  body->raw_names.shrink_to_fit();
  // Only entries of the earlier view gone (as after an erase): the rest is
  // the earlier view without them.
  if (earlier != nullptr &&
      EarlierViewLessRemoved(*earlier->body_, body->raw_names, body->raw,
                             *body)) {
    close(fd);
    out.body_ = std::move(body);
    out.info_.trusted = StampsSettledBefore(out.folder_st_, started);
    return 0;
  }
  std::vector<HostEntry> found;
  std::unordered_map<std::string, int> key_count;
  bool stats_all_read = true;
  std::map<std::string, std::string> put_backs_to_show;
  if (rules != nullptr && rules->ShowsPutBacks() &&
      rules->InPutBackScope(host_folder)) {
    std::vector<std::string_view> names;
    names.reserve(body->raw.size());
    for (const RawEntry& raw : body->raw) {
      names.emplace_back(body->raw_names.data() + raw.name_offset,
                         raw.name_size);
    }
    put_backs_to_show = PutBacksToShow(fd, names);
  }
  // Whether the folder is the top of a mount, asked once and only for an
  // entry named as a trash there is.
  std::optional<bool> mount_top;
  const auto at_mount_top = [&] {
    if (!mount_top) {
      struct stat up {};
      mount_top = fstatat(fd, "..", &up, 0) != 0 ||
                  up.st_dev != out.folder_st_.st_dev ||
                  up.st_ino == out.folder_st_.st_ino;
    }
    return *mount_top;
  };
  for (const RawEntry& raw : body->raw) {
    const std::string host_name =
        body->raw_names.substr(raw.name_offset, raw.name_size);
    std::string_view name = host_name;
    // A regular file listed before under this name and inode number is the
    // same host file: the inode's type cannot have changed, and a file
    // mounted over it would have another. Only its stamps may be old, and
    // a view's users stat a file again before they rely on them.
    // The temporary name of an interrupted erasure: the user's own file,
    // caught between its move aside and its unlink, never one to list.
    const bool leftover_name = ParseErasureTempName(name).has_value();
    const ListedEntry* before =
        earlier != nullptr && raw.type == DT_REG && !leftover_name
            ? earlier->FindHost(name)
            : nullptr;
    if (before != nullptr && S_ISREG(before->st.st_mode) &&
        before->st.st_ino == raw.inode &&
        before->st.st_dev == out.folder_st_.st_dev) {
      found.push_back(HostEntry{std::string(name), before->dos_name,
                                before->st.ToStat()});
      ++key_count[NameKey(before->dos_name)];
      stats_all_read = false;
      continue;
    }
    // (One replaced since by other than a plain file is as any entry.)
    const auto shown = put_backs_to_show.find(host_name);
    struct stat shown_st {};
    if (shown != put_backs_to_show.end() &&
        fstatat(fd, host_name.c_str(), &shown_st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(shown_st.st_mode)) {
      // As the folder would be with it put back: under its own name,
      // which may be left out in turn.
      const std::string& own = shown->second;
      HostEntry e{host_name, DosNameOfHostName(own), shown_st, own};
      body->shown_put_backs.push_back(ShownPutBack{host_name, own});
      if (!e.dos_name) {
        body->left_out.push_back(LeftOutName{own, WhyNoDosName(own)});
        continue;
      }
      ++key_count[NameKey(*e.dos_name)];
      found.push_back(std::move(e));
      continue;
    }
    HostEntry e{std::string(name), DosNameOfHostName(name), {}};
    if (!e.dos_name) {  // never shown, so it collides with nothing
      body->left_out.push_back(
          LeftOutName{host_name, WhyNoDosName(name)});
      continue;
    }
    if (fstatat(fd, host_name.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // gone since readdir
    }
    // (A mount point's number in readdir is the folder's under it.)
    if (e.st.st_ino != raw.inode && e.st.st_dev == out.folder_st_.st_dev) {
      body->raw_inodes_are_entries = false;
    }
    // Left out before any other name is counted: it collides with none.
    if ((leftover_name && S_ISREG(e.st.st_mode)) ||
        (S_ISDIR(e.st.st_mode) && IsErasureTempFolderName(name))) {
      body->left_out.push_back(
          LeftOutName{host_name, LeftOutCause::kInterruptedErasure});
      continue;
    }
    // No one's copy, never entered: a trash folder collides with none.
    if (rules != nullptr &&
        rules->IsTrashFolder(host_folder, name, e.st, at_mount_top)) {
      body->left_out.push_back(
          LeftOutName{host_name, LeftOutCause::kTrashFolder});
      continue;
    }
    ++key_count[NameKey(*e.dos_name)];
    found.push_back(std::move(e));
  }
  close(fd);

  std::optional<std::set<std::string>> pseudo_mounts;
  body->entries.reserve(found.size());  // nearly always all of them
  for (HostEntry& e : found) {
    if (key_count[NameKey(*e.dos_name)] > 1) {
      body->left_out.push_back(LeftOutName{
          std::move(e.shown_name.empty() ? e.host_name : e.shown_name),
          LeftOutCause::kCaseCollision});
      continue;
    }
    if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) {
      body->left_out.push_back(
          LeftOutName{std::move(e.host_name), LeftOutCause::kNotFileOrFolder});
      continue;
    }
    if (S_ISDIR(e.st.st_mode) && e.st.st_dev != out.folder_st_.st_dev) {
      if (!pseudo_mounts) pseudo_mounts = PseudoMountPointsOfThisProcess();
      if (pseudo_mounts->count(JoinHostPath(host_folder, e.host_name))) {
        body->left_out.push_back(LeftOutName{std::move(e.host_name),
                                             LeftOutCause::kPseudoFileSystem});
        continue;
      }
    }
    body->entries.push_back(
        ListedEntry{std::move(*e.dos_name), std::move(e.host_name),
                    EntryStat(e.st)});
  }
  std::sort(body->entries.begin(), body->entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) {
              return a.dos_name < b.dos_name;  // bytes, as unsigned char
            });
  std::sort(body->left_out.begin(), body->left_out.end(),
            [](const LeftOutName& a, const LeftOutName& b) {
              return a.host_name < b.host_name;
            });
  std::sort(body->shown_put_backs.begin(), body->shown_put_backs.end(),
            [](const ShownPutBack& a, const ShownPutBack& b) {
              return a.temp_name < b.temp_name;
            });
  body->IndexEntries();
  out.body_ = std::move(body);
  out.info_.stats_all_read = stats_all_read;
  out.info_.trusted = StampsSettledBefore(out.folder_st_, started);
  return 0;
}

}  // namespace dupereap
