/*
 * Turns path text into a drive and the names from its root, asking only the drive table, so a
 * malformed path is refused before its drive is checked.
 */
#include "dos/dos_path_walk.h"

#include <optional>

#include "dos/dos_path.h"

namespace dupereap {

DosResult<DosPathNames> NamesOfDosPath(const std::string& path, PathKind kind,
                                       const DosDriveTable& drives) {
  std::optional<ParsedDosPath> parsed = ParseDosPath(path);
  if (path.empty() || !parsed) return DosError(dos::kPathNotFound);
  // A bare root such as "c:\" has no names, so it passes even where a file is meant.
  if (kind == PathKind::kNamesFile && parsed->trailing_separator &&
      !parsed->names.empty()) {
    return DosError(dos::kPathNotFound);
  }
  DosPathNames named;
  named.drive = parsed->drive.value_or(drives.Current());
  if (!drives.Has(named.drive)) return DosError(dos::kInvalidDrive);
  named.names = ResolveNames(*parsed, drives.CurrentDirectory(named.drive));
  return named;
}

}  // namespace dupereap
