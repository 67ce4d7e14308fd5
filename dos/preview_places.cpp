// Where a DOS path lies in the preview: its folder and name resolved as the
// inner services would, the keys of what is recorded by device and inode,
// and whether the path reaches something recorded gone (see
// dos/preview_file_services.h).
#include "dos/preview_file_services.h"

#include <algorithm>

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "text/sjis_text.h"

namespace dupereap {

// Syntax only: a path recorded as gone still resolves, so callers ask GoneCode next. With
// `names_file`, "C:\A\" is refused for its trailing separator, while "C:\" passes because it has
// no names, leaving callers to deal with the root.
std::optional<PreviewFileServices::Place> PreviewFileServices::Resolve(
    const std::string& path, bool names_file, int& code) const {
  const std::optional<ParsedDosPath> parsed = ParseDosPath(path);
  if (path.empty() || !parsed ||
      (names_file && parsed->trailing_separator && !parsed->names.empty())) {
    code = dos::kPathNotFound;
    return std::nullopt;
  }
  return PlaceOf(*parsed, code);
}

std::optional<PreviewFileServices::Place> PreviewFileServices::PlaceOf(
    const ParsedDosPath& parsed, int& code) const {
  const char letter = parsed.drive.value_or(inner().CurrentDrive());
  const std::vector<char> drives = inner().Drives();
  if (std::find(drives.begin(), drives.end(), letter) == drives.end()) {
    code = dos::kInvalidDrive;
    return std::nullopt;
  }
  // A current directory that does not parse counts as the root: relative names then start from an
  // empty list.
  const std::optional<ParsedDosPath> cwd = ParseDosPath(inner().GetDir(letter));
  Place place;
  place.drive = letter;
  place.names =
      ResolveNames(parsed, cwd ? cwd->names : std::vector<std::string>{});
  return place;
}

// `count` must not exceed the number of names; 0 gives the drive's root.
std::string PreviewFileServices::PathText(const Place& place, size_t count) {
  return DosPathText(place.drive,
                     std::vector<std::string>(place.names.begin(),
                                              place.names.begin() + count));
}

std::optional<PreviewFileServices::HostKey> PreviewFileServices::HostKeyOf(
    const std::string& path) const {
  // Asks the inner services, not this preview's Identify, so an entry recorded gone still yields
  // its key.
  const std::optional<FileIdentity> id = inner().Identify(path);
  if (!id) return std::nullopt;
  return HostKey{id->device, id->inode};
}

int PreviewFileServices::GoneCode(const Place& place) const {
  const size_t n = place.names.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string key = NameKey(place.names[i]);
    // A cheap filter before the disk is asked: the name alone proves nothing, since another folder
    // may hold the same one, so the folder's key decides below.
    if (gone_names_.count(key) == 0) continue;
    const std::optional<HostKey> folder = HostKeyOf(PathText(place, i));
    if (folder && gone_.count({folder->first, folder->second, key}) != 0) {
      // For C:\A\B, n is 2: A gone matches at i = 0, a missing path; B gone matches at i = 1, a
      // missing file.
      return i + 1 == n ? dos::kFileNotFound : dos::kPathNotFound;
    }
  }
  return 0;
}

bool PreviewFileServices::IsGone(const HostKey& folder,
                                 const std::string& name) const {
  return gone_.count({folder.first, folder.second, NameKey(name)}) != 0;
}

// Failures come back in `code`, never with a filled `entry`; callers must test `code`, then
// `is_root` and `is_nul`, before using the entry.
PreviewFileServices::Found PreviewFileServices::Lookup(const std::string& path,
                                                       bool names_file) {
  Found f;
  std::optional<Place> place = Resolve(path, names_file, f.code);
  if (!place) return f;
  f.place = std::move(*place);
  const size_t n = f.place.names.size();
  if (n == 0) {
    f.is_root = true;
    if (!HostKeyOf(PathText(f.place, 0))) f.code = dos::kNotReady;
    return f;
  }
  const std::string& last = f.place.names.back();
  if (HasWildcards(last)) {
    // No entry of a view has such a name: only its folder may be there.
    Place folder = f.place;
    folder.names.pop_back();
    const bool folder_there =
        GoneCode(folder) == 0 && HostKeyOf(PathText(folder, n - 1));
    f.code = folder_there ? dos::kFileNotFound : dos::kPathNotFound;
    return f;
  }
  // The preview's own search: what went is not found, a reset shows.
  SearchRec rec;
  // All three selective bits are asked for, since a search leaves out hidden, system and folder
  // entries otherwise.
  const int result =
      FindFirst(PathText(f.place, n), faHidden | faSysFile | faDirectory, rec);
  if (result != 0) {
    // Searches return negated DOS codes; `code` holds them positive.
    f.code = -result;
  } else if (IsNulDeviceName(last)) {
    f.is_nul = true;
  } else {
    // The search state stays out of the copy, so the result does not keep the gathered entries
    // alive.
    f.entry = SearchRec{rec.name, rec.attr, rec.size, {}};
  }
  FindClose(rec);
  return f;
}

}  // namespace dupereap
