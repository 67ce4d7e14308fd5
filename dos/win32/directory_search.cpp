#include "dos/win32/directory_search.h"

#include <memory>
#include <optional>
#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/win32/host_files.h"

namespace dupereap::win32 {

namespace {

struct SearchState {
  std::vector<SearchRec> found;
  size_t next = 0;
};

// The volume-label entry of a search at a drive root: the same name as on
// every host, so that a run's log does not depend on the disk's label.
std::string VolumeLabel(char drive) {
  return std::string("DRIVE_") + static_cast<char>(drive - 'a' + 'A');
}

// The entry `host_name` of `folder` as the system lists it now; false
// when it went or is now something the view would leave out.
bool EntryNow(const std::wstring& folder, const ViewEntry& listed,
              ViewEntry& now) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW(JoinHostPath(folder, listed.host_name).c_str(),
                                 FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  if ((data.dwFileAttributes &
       (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ||
      ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) !=
          listed.IsFolder()) {
    return false;
  }
  now = listed;
  now.attributes = data.dwFileAttributes;
  now.size = listed.IsFolder()
                 ? 0
                 : static_cast<int64_t>(
                       (static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                       data.nFileSizeLow);
  return true;
}

}  // namespace

uint8_t DosAttributesOf(DWORD attributes) {
  return static_cast<uint8_t>(
      attributes & (faReadOnly | faHidden | faSysFile | faDirectory |
                    faArchive));
}

void DirectorySearch::First(const std::string& pattern, int attr,
                            SearchRec& rec) {
  to_tell_.clear();
  std::optional<ParsedDosPath> parsed = ParseDosPath(pattern);
  if (!parsed || parsed->names.empty() || parsed->trailing_separator) {
    throw IOError(dos::kPathNotFound);
  }
  DriveTable& drives = resolver_.Drives();
  const char letter = parsed->drive.value_or(drives.Current());
  if (!drives.Has(letter)) throw IOError(dos::kInvalidDrive);
  const std::string last = parsed->names.back();
  parsed->names.pop_back();
  const std::vector<std::string> names =
      ResolveNames(*parsed, drives.CurrentDirectory(letter));
  FolderWalk walk = resolver_.WalkFolders(letter, names);
  const bool at_root = names.empty();

  auto state = std::make_shared<SearchState>();
  if (at_root && (attr & faVolumeID) &&
      MatchesDosPattern(VolumeLabel(letter), last)) {
    state->found.push_back(SearchRec{VolumeLabel(letter), faVolumeID, 0, {}});
  }
  if (attr != faVolumeID) {
    if (!at_root && (attr & faDirectory)) {
      for (const char* dots : {".", ".."}) {
        if (MatchesDosPattern(dots, last)) {
          state->found.push_back(SearchRec{dots, faDirectory, 0, {}});
        }
      }
    }
    std::vector<ViewEntry> candidates;
    if (HasWildcards(last)) {
      const FolderView fresh = resolver_.FreshView(letter, walk.host, at_root);
      for (const ViewEntry& e : fresh->Entries()) {
        if (MatchesDosPattern(e.dos_name, last)) candidates.push_back(e);
      }
      if (left_out_observer_) {
        for (const LeftOutName& l : fresh->LeftOut()) {
          to_tell_.push_back(LeftOutEntry{
              DisplayPathOf(walk.host) +
                  (walk.host.back() == L'\\' ? "" : "\\") + l.host_name,
              l.cause});
        }
      }
    } else {
      if (IsNulDeviceName(last)) {
        state->found.push_back(SearchRec{"NUL", 0, 0, {}});
      }
      ViewEntry now;
      if (const ViewEntry* e = resolver_.FindEntry(letter, walk.host, at_root,
                                                   walk.view, last);
          e != nullptr && EntryNow(walk.host, *e, now)) {
        candidates.push_back(std::move(now));
      }
    }
    const uint8_t selective = faHidden | faSysFile | faDirectory;
    for (const ViewEntry& e : candidates) {
      const uint8_t a = DosAttributesOf(e.attributes);
      if ((a & selective & ~attr) != 0) continue;
      state->found.push_back(SearchRec{e.dos_name, a, e.size, {}});
    }
  }
  if (state->found.empty()) {
    throw IOError(HasWildcards(last) ? dos::kNoMoreFiles : dos::kFileNotFound);
  }
  rec.state = state;
  Next(rec);
}

void DirectorySearch::TellLeftOut() {
  std::vector<LeftOutEntry> told;
  told.swap(to_tell_);
  if (!left_out_observer_) return;
  for (const LeftOutEntry& e : told) left_out_observer_(e);
}

void DirectorySearch::Next(SearchRec& rec) {
  auto* state = static_cast<SearchState*>(rec.state.get());
  if (state == nullptr || state->next >= state->found.size()) {
    throw IOError(dos::kNoMoreFiles);
  }
  const SearchRec& found = state->found[state->next++];
  rec.name = found.name;
  rec.attr = found.attr;
  rec.size = found.size;
}

}  // namespace dupereap::win32
