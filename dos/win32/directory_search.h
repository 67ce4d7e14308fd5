// DOS directory searches (FindFirst, FindNext): the entries of a folder's
// view whose names match a pattern and whose attributes the search asks
// for, with what DOS adds: the volume label at a drive's root, "." and ".."
// below it, and the NUL device of any folder.
//
// The entries are gathered at the search's start and handed out one by
// one, so that a folder changing meanwhile never shows an entry twice or
// misses one. Sizes and attributes are those of now, which no stamp of the
// folder vouches for: a search with wildcards lists its folder afresh (the
// listing brings them along, and leaves the cache the newest view), one
// without asks the system of its single entry again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "dos/win32/path_resolver.h"

namespace dupereap::win32 {

class DirectorySearch {
 public:
  explicit DirectorySearch(PathResolver& resolver) : resolver_(resolver) {}

  // Starts the search, its first entry in `rec`; IOError 18 or 2 when
  // nothing matches (by whether the pattern has wildcards), and the walk's.
  void First(const std::string& pattern, int attr, SearchRec& rec);
  // The next entry, or IOError 18.
  static void Next(SearchRec& rec);

  void SetLeftOutObserver(std::function<void(const LeftOutEntry&)> observer) {
    left_out_observer_ = std::move(observer);
  }
  // Tells the observer of the entries the last First left out. Apart from
  // First so that what the observer raises leaves the FindFirst as it is,
  // not as the search's own refusal.
  void TellLeftOut();

 private:
  PathResolver& resolver_;
  std::function<void(const LeftOutEntry&)> left_out_observer_;
  std::vector<LeftOutEntry> to_tell_;
};

// The DOS attribute byte of Win32 attributes: the same bits.
uint8_t DosAttributesOf(DWORD attributes);

}  // namespace dupereap::win32
