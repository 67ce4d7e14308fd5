#include "dos/posix/directory_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/dos_search_rules.h"
#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/erasure_temp_name.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/host_erasure.h"
#include "dos/posix/temp_folder_put_back.h"

namespace dupereap {

bool DirectorySearch::StatEntriesNow(
    const std::string& folder, const FolderListing& checked,
    const std::vector<const ListedEntry*>& entries,
    std::vector<struct stat>& out) const {
  out.clear();
  if (entries.empty()) return true;
  const bool drive_root = drives_.IsDriveRoot(folder);
  const HostAt at(folder);
  if (!at.Ok()) return false;
  const int fd = openat(at.Dir(), at.Name(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                            (drive_root ? 0 : O_NOFOLLOW));
  if (fd < 0) return false;
  struct stat now {};
  bool same = fstat(fd, &now) == 0 && SameInode(now, checked.FolderStat());
  out.reserve(entries.size());
  for (size_t i = 0; same && i < entries.size(); ++i) {
    const ListedEntry& e = *entries[i];
    // Still the listed entry: the same inode, of the same kind (a mount
    // over a folder entry shows as another device).
    same = fstatat(fd, e.host_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameInode(now, e.st) &&
           (now.st_mode & S_IFMT) == (e.st.st_mode & S_IFMT);
    out.push_back(now);
  }
  close(fd);
  if (!same) out.clear();
  return same;
}

std::error_code DirectorySearch::First(const std::string& pattern, int attr,
                                       SearchRec& rec) {
  DosResult<SearchRequest> request = ParseSearchPattern(pattern, drives_);
  if (!request.ok()) return request.error();
  const char letter = request->drive;
  const std::string& last = request->last;
  const int64_t reads_before = cache_.Reads();
  DosResult<SearchFolder> folder = resolver_.LocateSearchFolder(
      pattern, letter, request->folder, request->AtRoot());
  if (!folder.ok()) return folder.error();

  std::vector<SearchRec> found =
      DosOwnEntries(letter, folder->at_root, last, attr);
  if (SearchesFolderEntries(attr)) {
    std::error_code error = CollectMatches(folder->host, *folder->view,
                                           reads_before, last, attr, found);
    if (error) return error;
  }
  return StartSearch(std::move(found), last, rec);
}

std::error_code DirectorySearch::Next(SearchRec& rec) {
  return NextOfSearch(rec);
}

void DirectorySearch::SetPutBackLeftovers(bool put_back) {
  put_back_leftovers_ = put_back;
  ViewRules rules = cache_.Rules();
  rules.SetShowsPutBacks(!put_back);
  cache_.SetRules(std::move(rules));
}

void DirectorySearch::SetPutBackScope(std::optional<std::string> host_folder,
                                      bool with_subfolders) {
  ViewRules rules = cache_.Rules();
  rules.SetPutBackScope(std::move(host_folder), with_subfolders);
  cache_.SetRules(std::move(rules));
}

bool DirectorySearch::PutBackLeftovers(const std::string& folder,
                                       const FolderListing& listed,
                                       std::vector<PutBackEntry>& out) const {
  if (!cache_.Rules().InPutBackScope(folder)) return false;
  if (!put_back_leftovers_) {
    // The view shows them as put back, under the same rules.
    for (const ShownPutBack& shown : listed.ShownPutBacks()) {
      out.push_back(PutBackEntry{JoinHostPath(folder, shown.temp_name),
                                 JoinHostPath(folder, shown.own_name), false});
    }
  }
  bool renamed = false;
  for (const LeftOutName& left_out : listed.LeftOut()) {
    if (left_out.cause != LeftOutCause::kInterruptedErasure) continue;
    if (IsErasureTempFolderName(left_out.host_name)) {
      // A long name's folder: put back, or (nothing may change) only told
      // as one that would be; the view does not show its file.
      if (std::optional<TempFolderPutBack> back = PutBackTempFolder(
              folder, left_out.host_name, put_back_leftovers_)) {
        renamed = renamed || back->done;
        out.push_back({JoinHostPath(folder, left_out.host_name),
                       JoinHostPath(folder, back->own_name), back->done});
      }
      continue;
    }
    if (!put_back_leftovers_) continue;  // shown as put back above
    std::optional<ErasureLeftoverName> leftover =
        ParseErasureTempName(left_out.host_name);
    if (!leftover || !MayPutBack(*leftover)) continue;
    // Never over an entry: a name taken (or a folder that refuses the
    // rename) leaves the file where it is, left out.
    if (MoveBack(folder, left_out.host_name, leftover->own_name)) continue;
    renamed = true;
    out.push_back(PutBackEntry{JoinHostPath(folder, left_out.host_name),
                               JoinHostPath(folder, leftover->own_name), true});
  }
  return renamed;
}

std::error_code DirectorySearch::CollectMatches(
    const std::string& folder, const FolderListing& checked,
    int64_t reads_before, const std::string& pattern, int attr,
    std::vector<SearchRec>& out) {
  std::vector<const ListedEntry*> candidates;
  std::vector<struct stat> stats_now;  // of the candidates, when taken here
  FolderView fresh;
  if (HasWildcards(pattern)) {
    const FolderListing* listed = &checked;
    auto match = [&] {
      candidates.clear();
      for (const ListedEntry& e : listed->Entries()) {
        if (MatchesDosPattern(e.dos_name, pattern)) candidates.push_back(&e);
      }
    };
    match();
    // Sizes and attributes as they are now: a view read by this search's
    // own walk has them. Any other has the folder's names as they are now
    // (the walk found it valid in this call), but no notice or stamp of the
    // folder vouches for its entries' stats: those are taken again, and the
    // folder is read afresh only when an entry is no longer the one listed.
    const bool stats_read_by_walk =
        checked.StatsAllRead() && checked.ReadNumber() > reads_before &&
        cache_.KeptView(folder).get() == &checked;
    if (!stats_read_by_walk &&
        !StatEntriesNow(folder, checked, candidates, stats_now)) {
      const int err = cache_.Fresh(folder, drives_.IsDriveRoot(folder), fresh);
      if (err != 0) return DosErrorOfErrno(err, false);
      listed = fresh.get();
      match();
    }
    std::vector<PutBackEntry> put_back;
    const bool renamed = PutBackLeftovers(folder, *listed, put_back);
    // Told at once: what was put back is on the disk even if the new read
    // fails.
    if (put_back_observer_) {
      for (const PutBackEntry& entry : put_back) put_back_observer_(entry);
    }
    if (renamed) {
      // The files put back are the folder's own now, listed as any other.
      const int err = cache_.Fresh(folder, drives_.IsDriveRoot(folder), fresh);
      if (err != 0) return DosErrorOfErrno(err, false);
      listed = fresh.get();
      stats_now.clear();  // a fresh read has every stat of now
      match();
    }
    if (left_out_observer_) {
      for (const LeftOutName& left_out : listed->LeftOut()) {
        std::string host = JoinHostPath(folder, left_out.host_name);
        // One told as to be put back is not told as left out too.
        const bool told = std::any_of(
            put_back.begin(), put_back.end(), [&](const PutBackEntry& p) {
              return !p.done && p.temp_host_path == host;
            });
        if (!told) left_out_observer_(LeftOutEntry{host, left_out.cause});
      }
    }
  } else if (const ListedEntry* e = checked.Find(pattern)) {
    candidates.push_back(e);
  }
  attributes_.FollowMounts(cache_.MountEpoch());
  for (size_t i = 0; i < candidates.size(); ++i) {
    const ListedEntry* e = candidates[i];
    std::string host = JoinHostPath(folder, e->host_name);
    struct stat st = stats_now.empty() ? e->st.ToStat() : stats_now[i];
    if (!HasWildcards(pattern)) {  // attributes and size as they are now
      const HostAt at(host);
      if (!at.Ok() ||
          fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !SameInode(st, e->st)) {
        continue;
      }
    }
    uint8_t a = ReadDosAttributes(host, st, e->dos_name, &attributes_);
    if (!FoundByAttributes(a, attr)) continue;
    out.push_back(
        SearchRec{e->dos_name, a, S_ISDIR(st.st_mode) ? 0 : st.st_size, {}});
  }
  return {};
}

}  // namespace dupereap
