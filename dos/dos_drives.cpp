/*
 * Keeps the current directories in one map keyed by lower-case letter and reaches the disk only
 * through the walker or callback a caller hands in. ChDir and StartInProcessDirectory get the
 * complete list of names first and store it only on success, so a failed call leaves both the
 * directories and the current drive as they were.
 */
#include "dos/dos_drives.h"

#include "dos/dos_error.h"
#include "dos/dos_path.h"

namespace dupereap {

char LowerDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

DosDriveTable::DosDriveTable(const std::vector<char>& letters) {
  for (char letter : letters) directories_[LowerDriveLetter(letter)] = {};
  if (directories_.count('c')) {
    current_ = 'c';
  } else if (!directories_.empty()) {
    // The map is sorted, so this is the lowest letter, not the first one given: {'E', 'd'} starts
    // on 'd'.
    current_ = directories_.begin()->first;
  }
}

std::vector<char> DosDriveTable::Letters() const {
  std::vector<char> letters;
  for (const auto& entry : directories_) letters.push_back(entry.first);
  return letters;
}

DosResult<std::string> DosDriveTable::GetDir(char drive) const {
  const char letter = drive == 0 ? current_ : LowerDriveLetter(drive);
  auto it = directories_.find(letter);
  if (it == directories_.end()) return DosError(dos::kInvalidDrive);
  return DosPathText(letter, it->second);
}

std::error_code DosDriveTable::ChDir(const std::string& path,
                                     FolderWalker& walker) {
  std::optional<ParsedDosPath> parsed = ParseDosPath(path);
  if (path.empty() || !parsed) return DosError(dos::kPathNotFound);
  const char letter = parsed->drive.value_or(current_);
  if (!Has(letter)) return DosError(dos::kInvalidDrive);
  // A relative path builds on the directory of the drive it names, so "d:data" starts from D:'s
  // own directory even while C: is current.
  const std::vector<std::string> names =
      ResolveNames(*parsed, CurrentDirectory(letter));
  DosResult<std::vector<std::string>> listed =
      walker.ListedFolderNames(letter, names);
  if (!listed.ok()) return listed.error();
  SetCurrentDirectory(letter, std::move(*listed));
  if (parsed->drive) current_ = letter;
  return {};
}

std::error_code DosDriveTable::StartInProcessDirectory(
    const ProcessDirectoryNames& names_of) {
  if (current_ == 0) return {};
  DosResult<std::optional<std::vector<std::string>>> names =
      names_of(current_);
  if (!names.ok()) {
    return IsOutOfMemory(names.error()) ? names.error() : std::error_code();
  }
  if (*names) SetCurrentDirectory(current_, std::move(**names));
  return {};
}

}  // namespace dupereap
