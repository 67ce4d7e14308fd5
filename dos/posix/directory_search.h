// DOS directory searches (FindFirst, FindNext) on POSIX: the entries of a
// folder's view whose names match a pattern and whose attributes the search
// asks for. DOS's own rules of a search (the pattern, the drive, the volume
// label, "." and "..", NUL, the attribute filter, the entries handed out
// one by one) are those of dos/dos_search_rules.h; here is how a folder's
// entries are found.
//
// Sizes and attributes are those of now: a search with wildcards takes them
// from its own walk's read of the folder when there was one, else stats the
// matching entries of the view again (the view's names are those of now,
// its entries' stats need not be); one without looks at its single entry
// again. A search with wildcards also tells an observer, when one is set,
// of the folder's entries left out of its view, as it lists them.
//
// A search with wildcards is also where a file left by an interrupted
// erasure (dos/posix/host/erasure_temp_name.h) goes back under its own name:
// the folder's view, a read, only leaves it out; the search, which the scans of
// both sides make of every folder they list, renames it back (never over an
// entry) and reads the folder again, so that the file is found as any
// other. Searches of one name put nothing back, and no search puts back
// outside the put-back scope (the sweep folder's, as the run sets it): a
// leftover there stays as it is, left out. Where the search only tells (a
// preview), the views show each leftover that would go back under its own
// name, and the search tells of those.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "dos/file_services.h"
#include "dos/posix/dos_attributes.h"
#include "dos/posix/dos_drives.h"
#include "dos/posix/dos_result.h"
#include "dos/posix/path_resolver.h"
#include "dos/posix/view/folder_listing_cache.h"

namespace dupereap {

class DirectorySearch {
 public:
  DirectorySearch(const DosDrives& drives, FolderListingCache& cache,
                  PathResolver& resolver)
      : drives_(drives), cache_(cache), resolver_(resolver) {}

  // Starts the search for `pattern` and `attr` (dos/file_services.h), with
  // its first entry in `rec`: no more files or file not found when nothing
  // matches (by whether the pattern has wildcards), path not found, invalid
  // drive, drive not ready.
  [[nodiscard]] std::error_code First(const std::string& pattern, int attr,
                                      SearchRec& rec);
  // The search's next entry in `rec`, or no more files.
  [[nodiscard]] static std::error_code Next(SearchRec& rec);

  // Who hears of the entries left out of each folder that a search with
  // wildcards lists (dos/file_services.h); an empty function: nobody.
  void SetLeftOutObserver(std::function<void(const LeftOutEntry&)> observer) {
    left_out_observer_ = std::move(observer);
  }
  // Whether leftovers of interrupted erasures are put back, or only told
  // (dos/file_services.h), and who hears of them.
  // Only told, the views show the leftovers as put back (dos/posix/view/
  // view_rules.h).
  void SetPutBackLeftovers(bool put_back);
  // Where leftovers go back: in `host_folder` (and below it, with
  // `with_subfolders`) only; nothing: nowhere.
  void SetPutBackScope(std::optional<std::string> host_folder,
                       bool with_subfolders);
  void SetPutBackObserver(std::function<void(const PutBackEntry&)> observer) {
    put_back_observer_ = std::move(observer);
  }

 private:
  // Appends the entries of `folder` that match `pattern` and `attr`.
  // `checked` is the folder's view as the walk to it just found it valid;
  // `reads_before`, the cache's count of reads before that walk.
  std::error_code CollectMatches(const std::string& folder,
                                 const FolderListing& checked,
                                 int64_t reads_before,
                                 const std::string& pattern, int attr,
                                 std::vector<SearchRec>& out);

  // The stats of now of `entries` of the view `checked` of `folder`, in
  // their order; false (and `out` empty) when the folder or any of them is
  // no longer the one listed, which takes a fresh read.
  bool StatEntriesNow(const std::string& folder, const FolderListing& checked,
                      const std::vector<const ListedEntry*>& entries,
                      std::vector<struct stat>& out) const;

  // Puts back each leftover of an interrupted erasure that `listed`, the
  // view of `folder`, left out and the put-back scope takes in (or, when
  // only told, takes each the view shows as put back); each in `out`. True
  // when one was renamed, which takes a new read.
  bool PutBackLeftovers(const std::string& folder, const FolderListing& listed,
                        std::vector<PutBackEntry>& out) const;

  const DosDrives& drives_;
  FolderListingCache& cache_;
  PathResolver& resolver_;
  StoredAttributeCache attributes_;
  std::function<void(const LeftOutEntry&)> left_out_observer_;
  bool put_back_leftovers_ = true;
  std::function<void(const PutBackEntry&)> put_back_observer_;
};

}  // namespace dupereap
