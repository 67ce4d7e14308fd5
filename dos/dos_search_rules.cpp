/*
 * Applies DOS's search rules in two stages. ParseSearchPattern turns a pattern into a drive, a
 * resolved folder and a last name, and DosOwnEntries gives the entries DOS adds for them.
 * StartSearch then stores a complete list in the caller's SearchRec, and NextOfSearch steps
 * through it by an index kept beside the list.
 */
#include "dos/dos_search_rules.h"

#include <memory>
#include <optional>
#include <utility>

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"

namespace dupereap {

namespace {

// What SearchRec::state holds: the entries found, and the next one's index.
struct SearchState {
  std::vector<SearchRec> found;
  size_t next = 0;
};

// The volume-label entry of a search at a drive root: the same name on
// every host, so that a run's log does not depend on the disk's label.
std::string VolumeLabel(char drive) {
  // Needs a lower-case letter: 'd' gives "DRIVE_D".
  return std::string("DRIVE_") + static_cast<char>(drive - 'a' + 'A');
}

}  // namespace

DosResult<SearchRequest> ParseSearchPattern(const std::string& pattern,
                                            const DosDriveTable& drives) {
  std::optional<ParsedDosPath> parsed = ParseDosPath(pattern);
  if (!parsed || parsed->names.empty() || parsed->trailing_separator) {
    return DosError(dos::kPathNotFound);
  }
  SearchRequest request;
  request.drive = parsed->drive.value_or(drives.Current());
  if (!drives.Has(request.drive)) return DosError(dos::kInvalidDrive);
  request.last = std::move(parsed->names.back());
  // The last name is taken off before resolving, so dots act on the folder only: "..\x" from
  // {"WORK"} searches the root for "x".
  parsed->names.pop_back();
  request.folder =
      ResolveNames(*parsed, drives.CurrentDirectory(request.drive));
  return request;
}

std::vector<SearchRec> DosOwnEntries(char drive, bool at_root,
                                     const std::string& last, int attr) {
  std::vector<SearchRec> found;
  if (at_root && (attr & faVolumeID) &&
      MatchesDosPattern(VolumeLabel(drive), last)) {
    found.push_back(SearchRec{VolumeLabel(drive), faVolumeID, 0, {}});
  }
  if (!SearchesFolderEntries(attr)) return found;
  if (!at_root && (attr & faDirectory)) {
    for (const char* dots : {".", ".."}) {
      if (MatchesDosPattern(dots, last)) {
        found.push_back(SearchRec{dots, faDirectory, 0, {}});
      }
    }
  }
  // Only the exact name finds the device; "N?L" and "*.*" do not list it.
  if (!HasWildcards(last) && IsNulDeviceName(last)) {
    found.push_back(SearchRec{"NUL", 0, 0, {}});
  }
  return found;
}

std::error_code StartSearch(std::vector<SearchRec> found,
                            const std::string& last, SearchRec& rec) {
  // Returns before touching `rec`, so a search that finds nothing leaves its earlier state in
  // place.
  if (found.empty()) {
    return DosError(HasWildcards(last) ? dos::kNoMoreFiles
                                       : dos::kFileNotFound);
  }
  auto state = std::make_shared<SearchState>();
  state->found = std::move(found);
  rec.state = std::move(state);
  return NextOfSearch(rec);
}

std::error_code NextOfSearch(SearchRec& rec) {
  auto* state = static_cast<SearchState*>(rec.state.get());
  if (state == nullptr || state->next >= state->found.size()) {
    return DosError(dos::kNoMoreFiles);
  }
  const SearchRec& found = state->found[state->next++];
  // Fields are copied one by one because assigning the whole entry would also replace rec.state,
  // which holds the list being read.
  rec.name = found.name;
  rec.attr = found.attr;
  rec.size = found.size;
  return {};
}

}  // namespace dupereap
