/*
 * First gathers the whole result before handing out an entry: it parses the pattern, walks to the
 * folder, collects DOS's own entries and then the folder's, and gives the list to StartSearch.
 * Next goes on from the search record alone and looks at no folder. Names come from the resolver's
 * views, while sizes and attributes are fresh.
 */
#include "dos/win32/directory_search.h"

#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_search_rules.h"
#include "dos/win32/host_files.h"

namespace dupereap::win32 {

namespace {

// The entry `host_name` of `folder` as the system lists it now; false
// when it went or is now something the view would leave out.
bool EntryNow(const std::wstring& folder, const ViewEntry& listed,
              ViewEntry& now) {
  WIN32_FIND_DATAW data{};
  // This reads the folder's listing and does not open the entry, so a file another program holds
  // exclusively is still found.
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
  // The names stay those of the view; only attributes and size are renewed.
  now = listed;
  now.attributes = data.dwFileAttributes;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 1 and low 5 give 4294967301.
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

std::error_code DirectorySearch::First(const std::string& pattern, int attr,
                                       SearchRec& rec) {
  DosResult<SearchRequest> request =
      ParseSearchPattern(pattern, resolver_.Drives());
  if (!request.ok()) return request.error();
  const char letter = request->drive;
  const std::string& last = request->last;
  const bool at_root = request->AtRoot();
  // The walk comes before any matching, so a bad folder is an error even where one of DOS's own
  // entries would match.
  DosResult<FolderWalk> walk = resolver_.WalkFolders(letter, request->folder);
  if (!walk.ok()) return walk.error();

  std::vector<SearchRec> found = DosOwnEntries(letter, at_root, last, attr);
  if (SearchesFolderEntries(attr)) {
    std::vector<ViewEntry> candidates;
    if (HasWildcards(last)) {
      DosResult<FolderView> fresh =
          resolver_.FreshView(letter, walk->host, at_root);
      if (!fresh.ok()) return fresh.error();
      for (const ViewEntry& e : (*fresh)->Entries()) {
        if (MatchesDosPattern(e.dos_name, last)) candidates.push_back(e);
      }
      // Left-out names are reported whatever the pattern or `attr`, and before First returns.
      if (left_out_observer_) {
        // A drive root such as "C:\" already ends in a backslash; a second one would spoil the
        // path.
        const std::string folder =
            DisplayPathOf(walk->host) +
            (walk->host.back() == L'\\' ? "" : "\\");
        for (const LeftOutName& l : (*fresh)->LeftOut()) {
          left_out_observer_(LeftOutEntry{folder + l.host_name, l.cause});
        }
      }
    } else {
      DosResult<const ViewEntry*> e =
          resolver_.FindEntry(letter, walk->host, at_root, walk->view, last);
      if (!e.ok()) return e.error();
      ViewEntry now;
      // A null entry is a name the view lacks: no error here, just no candidate.
      if (*e != nullptr && EntryNow(walk->host, **e, now)) {
        candidates.push_back(std::move(now));
      }
    }
    for (const ViewEntry& e : candidates) {
      const uint8_t a = DosAttributesOf(e.attributes);
      if (FoundByAttributes(a, attr)) {
        found.push_back(SearchRec{e.dos_name, a, e.size, {}});
      }
    }
  }
  // An empty list goes in too; `last` tells which error that becomes.
  return StartSearch(std::move(found), last, rec);
}

std::error_code DirectorySearch::Next(SearchRec& rec) {
  return NextOfSearch(rec);
}

}  // namespace dupereap::win32
