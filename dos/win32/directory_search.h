// DOS directory searches (FindFirst, FindNext) on Win32: the entries of a
// folder's view whose names match a pattern and whose attributes the search
// asks for. DOS's own rules of a search (the pattern, the drive, the volume
// label, "." and "..", NUL, the attribute filter, the entries handed out
// one by one) are those of dos/dos_search_rules.h; here is how a folder's
// entries are found.
//
// Sizes and attributes are those of now, which no stamp of the folder
// vouches for: a search with wildcards lists its folder afresh (the
// listing brings them along, and leaves the cache the newest view), one
// without asks the system of its single entry again. A search with
// wildcards also tells an observer, when one is set, of the folder's
// entries left out of its view, as it lists them (as on POSIX).
#pragma once

#include <functional>
#include <string>
#include <system_error>

#include "dos/file_services.h"
#include "dos/win32/path_resolver.h"

namespace dupereap::win32 {

class DirectorySearch {
 public:
  explicit DirectorySearch(PathResolver& resolver) : resolver_(resolver) {}

  // Starts the search, its first entry in `rec`: no more files or file not
  // found when nothing matches (by whether the pattern has wildcards), path
  // not found, invalid drive, drive not ready, or the error of a folder
  // that could not be read. What the observer raises passes through.
  [[nodiscard]] std::error_code First(const std::string& pattern, int attr,
                                      SearchRec& rec);
  // The next entry, or no more files.
  [[nodiscard]] static std::error_code Next(SearchRec& rec);

  void SetLeftOutObserver(std::function<void(const LeftOutEntry&)> observer) {
    left_out_observer_ = std::move(observer);
  }

 private:
  PathResolver& resolver_;
  std::function<void(const LeftOutEntry&)> left_out_observer_;
};

// The DOS attribute byte of Win32 attributes: the same bits.
uint8_t DosAttributesOf(DWORD attributes);

}  // namespace dupereap::win32
