// The DOS view of one host folder: which of its entries DOS sees, and under
// which names.
//
// A folder's view holds the entries that may appear in DOS: regular files and
// folders whose names convert to CP932 and back (dos/dos_names.h), that
// no other name of the folder equals ignoring letter case, and that are not
// mount points of pseudo file systems (dos/posix/view/pseudo_mounts.h), nor plain
// files under the temporary name of an interrupted erasure (dos/posix/view/
// erasure_temp_name.h: to be put back, never compared), nor trash folders
// (dos/posix/view/view_rules.h: no one's copy). Everything else is left
// out, so that a DOS path can only ever lead to an entry of a view. Under
// a preview's rules a leftover that would be put back is shown as it
// would be once back: under its own name, with its temporary host name. The view also keeps what it left out, and why, so that a user can be
// told which of the folder's files the program never sees.
//
// A view is read much more often than its folder changes, and stat'ing every
// entry is most of a read's cost. So a view may be read from an earlier view
// of the same folder: the names are always listed afresh, but what they are
// is taken from the earlier view where the listing proves it still holds.
// The folder's entries all the same as before keep the whole earlier view;
// entries only gone (as after an erasure) keep the rest of it; otherwise a
// regular file of the same name and inode number keeps its earlier stat and
// DOS name. The stamps of an entry kept that way may be old, which is why the
// view's users stat a file again before they rely on them.
//
// Whether a view may be reused at all is the cache's question
// (dos/posix/view/folder_listing_cache.h); a view only records how it was read
// (ReadInfo), including what the cache that keeps it stamps on it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/file_services.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/view/entry_stat.h"
#include "dos/posix/view/folder_change_watch.h"
#include "dos/posix/view/name_hash_index.h"
#include "dos/posix/view/view_rules.h"

namespace dupereap {

// One entry of a folder's DOS view.
struct ListedEntry {
  std::string dos_name;   // CP932
  std::string host_name;  // UTF-8, as the host names it
  EntryStat st;           // of its lstat as of the listing
  bool IsFolder() const { return S_ISDIR(st.st_mode); }
};

// One host entry of the folder that the view leaves out, and why.
struct LeftOutName {
  std::string host_name;  // as the host names it
  LeftOutCause cause;
};

// A leftover of an interrupted erasure that a preview's view shows as put
// back (dos/posix/view/view_rules.h): its temporary host name, which the
// entry keeps, and the own name it shows under.
struct ShownPutBack {
  std::string temp_name;
  std::string own_name;
};

// How a view came to be. FolderListing::Read sets the first two; the cache
// that reads and keeps the view stamps the others (a view read on its own
// has them false and 0).
struct ReadInfo {
  // Whether the folder's stamps had settled before the read started, so
  // that the view may be reused while they stay
  // (dos/posix/host/change_stamps.h).
  bool trusted = false;
  // Whether the read stat'ed every entry itself, none kept from an earlier
  // view.
  bool stats_all_read = false;
  // Whether the cache keeps the view by change notices rather than stamps.
  bool kept_by_notices = false;
  // The cache's count of reads, this one included, when it was made.
  int64_t read_number = 0;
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
  // The folder's entries left out of the view, sorted by the bytes of their
  // host names, as of the read the view's entries come from: a left-out
  // entry that has gone since is not among them.
  const std::vector<LeftOutName>& LeftOut() const { return body_->left_out; }
  // The leftovers that the view shows as put back, under rules that show
  // put-backs (a preview), sorted by their temporary names. Each is as the
  // folder would be once it was put back: an entry of the view under its
  // own DOS name and its temporary host name, or, where its own name would
  // be left out (no DOS form, a case collision), left out under its own
  // name. None under other rules: there they are left out
  // (kInterruptedErasure), to be put back.
  const std::vector<ShownPutBack>& ShownPutBacks() const {
    return body_->shown_put_backs;
  }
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
  // With `rules`, the view also leaves out the trash folders and shows
  // put-backs as they say (dos/posix/view/view_rules.h).
  static int Read(const std::string& host_folder, bool follow_link,
                  FolderListing& out, const FolderListing* earlier = nullptr,
                  FolderChangeWatch* watch = nullptr, int* watch_id = nullptr,
                  const ViewRules* rules = nullptr);

  // The view less the entry of this host name, as after erasing it: a
  // listed entry going can let no other entry in.
  void MarkErased(std::string_view host_name);

  // About how many bytes of memory the view holds (its body counted whole
  // even when shared), for the cache's budget of kept views.
  size_t MemoryBytes() const;

  // Whether MarkErased took an entry out since the read.
  bool ErasedSinceRead() const { return erased_count_ > 0; }

  // How the view was read, and the stamps of the cache that keeps it.
  const ReadInfo& Info() const { return info_; }
  // Sets what the cache that keeps the view tells of it (see ReadInfo).
  void StampKeeping(bool kept_by_notices, int64_t read_number) {
    info_.kept_by_notices = kept_by_notices;
    info_.read_number = read_number;
  }

  // Whether the listing may be reused while the folder's stamps stay the
  // same: not when the folder changed within the same timestamp tick as the
  // listing was made (a later change in that tick would keep the stamps).
  bool Trusted() const { return info_.trusted; }
  // Whether the cache that served this view keeps it by change notices.
  bool KeptByNotices() const { return info_.kept_by_notices; }
  // Whether every entry was stat'ed by the read that made this view (none
  // kept from an earlier view), and the cache's count of reads after it.
  bool StatsAllRead() const { return info_.stats_all_read; }
  int64_t ReadNumber() const { return info_.read_number; }

 private:
  // One host entry as readdir gave it, for telling an unchanged folder.
  // Packed to 16 bytes: the cache keeps the views of thousands of folders.
  struct RawEntry {
    ino_t inode;
    uint32_t name_offset;
    uint16_t name_size;  // fits, as a dirent64's own length is 16 bits
    unsigned char type;
  };
  // What a read found, shared by the views read from it unchanged. Every
  // vector is as long as its content, with no room over from its growth.
  struct Body {
    std::vector<ListedEntry> entries;
    NameHashIndex<NameCase::kIgnored> by_key;  // entries by DOS name
    NameHashIndex<NameCase::kExact> by_host_name;
    std::vector<LeftOutName> left_out;
    std::vector<ShownPutBack> shown_put_backs;
    // Every host entry but "." and "..", in readdir order.
    std::string raw_names;
    std::vector<RawEntry> raw;
    // Whether readdir's inode numbers were the entries' own (their stats'),
    // as the shortcuts of a read from an earlier view need. A FUSE file
    // system may give one number for every entry (libfuse's "unknown"),
    // and an entry there may come back under the same name with a new inode.
    bool raw_inodes_are_entries = true;

    // Builds by_key and by_host_name over the entries.
    void IndexEntries();
    // Index in `entries` of the DOS name (letter case ignored) or the host
    // name, or NameHashIndex::kNone.
    size_t IndexOfDosName(std::string_view dos_name) const;
    size_t IndexOfHostName(std::string_view host_name) const;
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

  std::shared_ptr<const Body> body_ = std::make_shared<const Body>();
  struct stat folder_st_ {};
  ReadInfo info_;
  // Entries of the body erased since it was read, and the entries less
  // them, made when asked for.
  std::vector<bool> erased_;
  size_t erased_count_ = 0;
  mutable std::shared_ptr<std::vector<ListedEntry>> remaining_;
};

}  // namespace dupereap
