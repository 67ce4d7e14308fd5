// The views of folders kept between calls, and when a kept view may be
// served again without listing its folder.
//
// A view is kept with the folder's stamps as they were before it was read
// (its identity, last write time and change time, through a handle of the
// folder), and served again while a fresh look at them finds the same, and
// only when they had settled before the read began (git's racy rule: a
// change within the same clock tick as the read could keep the stamps
// while the read missed it). Adding, removing or renaming an entry stamps
// its folder; so does anything that replaces the folder itself by another
// (another identity). A look at a folder's stamps is one handle opened and
// asked, much less than a listing of a big folder, and every folder on a
// path's way is looked at so whenever a path passes through it.
//
// Change notices (ReadDirectoryChangesW) would spare even that look, but a
// notice comes on its own time, through a buffer that may overflow, and
// from another machine's changes to a network folder none come at all;
// the stamps work alike on every local volume, which is where they are
// trusted: only the views of NTFS and ReFS volumes on fixed drives are
// served again. FAT keeps no change stamps of folders, and a network
// client caches what it is told of a folder for seconds: there every use
// lists the folder afresh.
//
// A folder's stamps vouch for its names, not for its entries' sizes or
// attributes, which change without stamping the folder; the view's users
// ask the system again for those (a search with wildcards lists its folder
// afresh, one without asks of its one entry).
//
// This layer's own erasure stamps its folder too. When the folder's stamps
// just before it (looked at in the erasure's own call) are those the kept
// view was trusted with, and just after it they moved on the same folder,
// the view goes on without the entry, with the stamps of after. It is no
// trusted view: another program's change in the same clock tick as the
// erasure leaves stamps the erasure alone could have left. So it is
// served while the stamps stay, and a name it lacks is asked of a fresh
// listing before it is missing (path_resolver.h); a name it has is asked
// of the system by its user as every entry is. docs/design/win32-view.md,
// "The layer's own erasures", says why that is enough.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "dos/win32/folder_listing.h"

namespace dupereap::win32 {

using FolderView = std::shared_ptr<const FolderListing>;

class FolderCache {
 public:
  // The view of `folder` as it is now: a kept one whose folder's stamps are
  // those it was read with and had settled, else read afresh. `keep`
  // whether the folder's volume is one whose views may be served again.
  // Returns 0 or the Win32 error.
  DWORD Get(const std::wstring& folder, bool is_drive_root, bool keep,
            FolderView& out);
  // The view of `folder` read just now.
  DWORD Fresh(const std::wstring& folder, bool is_drive_root, bool keep,
              FolderView& out);
  // This layer changed the folder: its view is read again at its next use,
  // with the DOS names of the host names it still has.
  void Retire(const std::wstring& folder);
  // This layer erased the entry `host_name` of `folder`, whose stamps were
  // `before` just before and `after` once the erasure's handle closed. The
  // kept view goes on without it when it stood for the folder at `before`
  // and the erasure moved the stamps of that same folder; else it is
  // retired.
  void TakeOwnErasure(const std::wstring& folder, std::wstring_view host_name,
                      const FolderStamp& before, const FolderStamp& after);
  // The folder went.
  void Drop(const std::wstring& folder) { kept_.erase(folder); }
  // Reads made, for tests of the cache.
  int64_t Reads() const { return reads_; }

 private:
  // Past this many folders, the least used half is forgotten.
  static constexpr size_t kMaxKept = 4096;
  struct Kept {
    std::shared_ptr<FolderListing> view;
    uint64_t last_use = 0;
  };
  void Keep(const std::wstring& folder, std::shared_ptr<FolderListing> view);

  std::map<std::wstring, Kept> kept_;
  uint64_t uses_ = 0;
  int64_t reads_ = 0;
};

}  // namespace dupereap::win32
