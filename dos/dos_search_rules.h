// DOS's own rules of a directory search (FindFirst, FindNext), on every
// system: how the pattern is taken apart, which drive it is on, what DOS
// adds to a folder's entries (the volume label at a drive's root, "." and
// ".." below it, the NUL device of any folder), which attributes a search
// finds, and how the entries found are handed out.
//
// The entries a search finds are all gathered at its start and handed out
// one by one: a folder's view is a snapshot, and a search that read the
// folder as it went could meet an entry twice or miss one moved meanwhile.
// Which of a folder's entries match, with their sizes and attributes of
// now, is each host layer's own (dos/posix/directory_search.h,
// dos/win32/directory_search.h).
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "dos/dos_drives.h"
#include "dos/dos_result.h"
#include "dos/file_services.h"

namespace dupereap {

// What a search pattern asks: the folder searched, on its drive, and the
// name or pattern of the entries sought in it.
struct SearchRequest {
  char drive = 0;
  // The folder's DOS names from the drive's root, resolved against the
  // drive's current directory.
  std::vector<std::string> folder;
  std::string last;  // the pattern's last name
  bool AtRoot() const { return folder.empty(); }
};

// Takes `pattern` apart: path not found for a pattern DOS refuses, with no
// name, or ending with a separator; invalid drive for a drive not in
// `drives`.
DosResult<SearchRequest> ParseSearchPattern(const std::string& pattern,
                                            const DosDriveTable& drives);

// The entries DOS itself gives a search for `last` and `attr` in a folder of
// `drive` (at its root when `at_root`), before the folder's own entries.
std::vector<SearchRec> DosOwnEntries(char drive, bool at_root,
                                     const std::string& last, int attr);

// Whether a search for `attr` lists the folder's own entries: any but a
// search for the volume label alone.
inline bool SearchesFolderEntries(int attr) { return attr != faVolumeID; }

// Whether an entry of attributes `attributes` is found by a search for
// `attr`: hidden, system and folder entries only where it asks for them.
inline bool FoundByAttributes(uint8_t attributes, int attr) {
  const uint8_t selective = faHidden | faSysFile | faDirectory;
  return (attributes & selective & ~attr) == 0;
}

// Keeps `found` in `rec` and hands out its first entry; with nothing
// found, no more files or file not found, by whether `last` has wildcards.
[[nodiscard]] std::error_code StartSearch(std::vector<SearchRec> found,
                                          const std::string& last,
                                          SearchRec& rec);
// The search's next entry in `rec`, or no more files.
[[nodiscard]] std::error_code NextOfSearch(SearchRec& rec);

}  // namespace dupereap
