// The DOS view of host folders, and a cache of it so that resolving a path
// does not list folders each time.
//
// A folder's view holds the entries that may appear in DOS: regular files and
// folders whose names convert to CP932 and back (platform/dos_names.h), that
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
#include <vector>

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
  const std::vector<ListedEntry>& Entries() const { return body_->entries; }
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
  static int Read(const std::string& host_folder, bool follow_link,
                  FolderListing& out, const FolderListing* earlier = nullptr);

  // Whether the listing may be reused while the folder's stamps stay the
  // same: not when the folder changed within the same timestamp tick as the
  // listing was made (a later change in that tick would keep the stamps).
  bool Trusted() const { return trusted_; }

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

  std::shared_ptr<const Body> body_ = std::make_shared<const Body>();
  struct stat folder_st_ {};
  bool trusted_ = false;
};

// Host path of `name` inside `folder`.
std::string JoinHostPath(const std::string& folder, std::string_view name);

// Listings by host folder, each reused only while the folder's device,
// inode, change and modification times are what they were at a trusted
// listing.
class FolderListingCache {
 public:
  // The view of `host_folder`, from the cache when still valid, else read
  // afresh. Returns 0 or the errno.
  int Get(const std::string& host_folder, bool follow_link,
          std::shared_ptr<const FolderListing>& out);
  // The view read afresh (and kept for later lookups). Returns 0 or errno.
  int Fresh(const std::string& host_folder, bool follow_link,
            std::shared_ptr<const FolderListing>& out);
  // Forgets `host_folder` and every folder below it.
  void Drop(const std::string& host_folder);
  // Never serves the view of `host_folder` again, but keeps it to read the
  // folder's next view from (see FolderListing::Read).
  void Retire(const std::string& host_folder);

  // How many folders were read from the disk so far (for tests of the
  // cache's use).
  int64_t Reads() const { return reads_; }

 private:
  int ReadInto(const std::string& host_folder, bool follow_link,
               const FolderListing* earlier,
               std::shared_ptr<const FolderListing>& out);

  std::map<std::string, std::shared_ptr<const FolderListing>> listings_;
  std::map<std::string, std::shared_ptr<const FolderListing>> retired_;
  int64_t reads_ = 0;
};

}  // namespace dupereap
