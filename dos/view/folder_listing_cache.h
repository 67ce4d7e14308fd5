// The DOS view of host folders, and a cache of it so that resolving a path
// neither lists nor looks at folders each time.
//
// A folder's view holds the entries that may appear in DOS: regular files and
// folders whose names convert to CP932 and back (dos/dos_names.h), that
// no other name of the folder equals ignoring letter case, and that are not
// mount points of pseudo file systems. Everything else is left out.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <set>
#include <vector>

#include "dos/view/folder_change_watch.h"

namespace dupereap {

// One entry of a folder's DOS view.
struct ListedEntry {
  std::string dos_name;   // CP932
  std::string host_name;  // UTF-8, as the host names it
  struct stat st;         // lstat as of the listing
  bool IsFolder() const { return S_ISDIR(st.st_mode); }
};

// The DOS view of one host folder.
class FolderListing {
 public:
  // Entries sorted by the bytes of their DOS names.
  const std::vector<ListedEntry>& Entries() const;
  // The entry whose DOS name equals `dos_name` ignoring letter case.
  const ListedEntry* Find(std::string_view dos_name) const;
  // The entry with exactly this host name.
  const ListedEntry* FindHost(std::string_view host_name) const;
  // lstat (or stat for a drive root) of the folder as it was listed.
  const struct stat& FolderStat() const { return folder_st_; }

  // Reads the host folder at `host_folder` (following a link only when
  // `follow_link`, as for a drive's own folder). Returns 0 or the errno.
  // With `earlier`, an older view of the same folder: the names are always
  // read afresh, and an entry that is still a regular file of the same host
  // name and inode number keeps its earlier stat and DOS name instead of
  // being stat'ed and converted again.
  // With `watch`, the folder is watched before it is read and `*watch_id`
  // is the watch, or -1 when its changes cannot all be told.
  static int Read(const std::string& host_folder, bool follow_link,
                  FolderListing& out, const FolderListing* earlier = nullptr,
                  FolderChangeWatch* watch = nullptr, int* watch_id = nullptr);

  // The view less the entry of this host name, as after erasing it: a
  // listed entry going can let no other entry in.
  void MarkErased(std::string_view host_name);

  // Whether the listing may be reused while the folder's stamps stay the
  // same: not when the folder changed within the same timestamp tick as the
  // listing was made (a later change in that tick would keep the stamps).
  bool Trusted() const { return trusted_; }
  // Whether the cache that served this view keeps it by change notices.
  bool KeptByNotices() const { return kept_by_notices_; }
  // Whether every entry was stat'ed by the read that made this view (none
  // kept from an earlier view), and the cache's count of reads after it.
  bool StatsAllRead() const { return stats_all_read_; }
  int64_t ReadNumber() const { return read_number_; }

 private:
  // One host entry as readdir gave it, for telling an unchanged folder.
  struct RawEntry {
    size_t name_offset;
    size_t name_size;
    ino_t inode;
    unsigned char type;
  };
  struct Body {
    std::vector<ListedEntry> entries;
    std::unordered_map<std::string, size_t> by_key;
    std::unordered_map<std::string, size_t> by_host_name;
    // Every host entry but "." and "..", in readdir order.
    std::string raw_names;
    std::vector<RawEntry> raw;
  };
  static bool SameRawEntries(const Body& body, const std::string& names,
                             const std::vector<RawEntry>& raw);
  // Fills `out`'s entries and lookups when the host entries `raw` are
  // those of `before` less some of its view's entries; else false.
  static bool EarlierViewLessRemoved(const Body& before,
                                     const std::string& names,
                                     const std::vector<RawEntry>& raw,
                                     Body& out);

  bool IsErased(size_t index) const {
    return erased_count_ > 0 && erased_[index];
  }

  friend class FolderListingCache;

  std::shared_ptr<const Body> body_ = std::make_shared<const Body>();
  struct stat folder_st_ {};
  bool trusted_ = false;
  bool kept_by_notices_ = false;
  bool stats_all_read_ = false;
  int64_t read_number_ = 0;
  // Entries of the body erased since it was read, and the entries less
  // them, made when asked for.
  std::vector<bool> erased_;
  size_t erased_count_ = 0;
  mutable std::shared_ptr<std::vector<ListedEntry>> remaining_;
};

// Host path of `name` inside `folder`.
std::string JoinHostPath(const std::string& folder, std::string_view name);

// Listings by host folder. A view is reused while nothing tells of a change:
// for a watched folder (dos/view/folder_change_watch.h), no change notice
// since it was read and the folder still the one its parent lists; for any
// other, the folder's device, inode, change and modification times still
// what they were at a trusted listing.
class FolderListingCache {
 public:
  enum class Validation {
    kChangeNotices,  // change notices where the kernel gives them, else stamps
    kStamps,         // stamps only: the folder is looked at at every use
  };
  explicit FolderListingCache(
      Validation validation = Validation::kChangeNotices);
  FolderListingCache(const FolderListingCache&) = delete;
  FolderListingCache& operator=(const FolderListingCache&) = delete;

  // Takes in the change notices queued so far; once before each path is
  // resolved, so that a view is as new as the last call.
  void CatchUp();
  // The view of `host_folder`, from the cache when still valid, else read
  // afresh. `listed_as` is the folder's entry in its parent's view, where
  // the path came through one: then a watched folder is not looked at
  // again. Returns 0 or the errno.
  int Get(const std::string& host_folder, bool follow_link,
          std::shared_ptr<const FolderListing>& out,
          const struct stat* listed_as = nullptr);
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

  // The view kept now for `host_folder`, as it is, or null.
  std::shared_ptr<const FolderListing> KeptView(
      const std::string& host_folder) const;

  // How many folders were read from the disk so far, and whether a folder's
  // view is kept by change notices (for tests of the cache's use).
  int64_t Reads() const { return reads_; }
  bool Watched(const std::string& host_folder) const;
  // Changes whenever a view is read, changed or forgotten: while it stays,
  // every view kept is the one served before.
  uint64_t Generation() const { return generation_; }

 private:
  struct Kept {
    std::shared_ptr<FolderListing> listing;
    int watch = -1;  // -1: checked by stamps
    // Notices of this layer's own erasures that have not come yet: the
    // kernel's IN_* bit and the entry's host name.
    std::vector<std::pair<uint32_t, std::string>> own_erasures;
  };
  using KeptMap = std::map<std::string, Kept>;

  int ReadInto(const std::string& host_folder, bool follow_link,
               const FolderListing* earlier,
               std::shared_ptr<const FolderListing>& out);
  // Removes a kept view (its folder stays watched, for the next read);
  // keeps it as the base of the next read when `as_earlier`.
  void Forget(KeptMap::iterator it, bool as_earlier);
  void ForgetAll(bool as_earlier);
  void ForgetFolderAndBelow(const std::string& host_folder, bool as_earlier);
  void TakeNotice(const FolderChangeWatch::Notice& notice);
  // The view of `host_folder` goes on without `host_name`, awaiting the
  // notices `own` of the erasure.
  void ErasedAwaiting(const std::string& host_folder,
                      const std::string& host_name,
                      std::vector<std::pair<uint32_t, std::string>> own);

  KeptMap listings_;
  std::map<std::string, std::shared_ptr<const FolderListing>> retired_;
  std::unique_ptr<FolderChangeWatch> watch_;  // null: stamps only
  std::map<int, std::vector<std::string>> folders_of_watch_;
  std::set<std::string> awaiting_notice_;  // folders with own_erasures
  std::vector<FolderChangeWatch::Notice> notices_;
  int64_t reads_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace dupereap
