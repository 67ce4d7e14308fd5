// The DOS view of one host folder: which of its entries DOS sees, and under
// which names.
//
// The folder is listed with FindFirstFileExW over "\\?\<folder>\*". Each
// host name (UTF-16) is taken to UTF-8 strictly and then to its DOS name
// (dos/dos_names.h); an entry is left out, for the first cause that holds,
// when its name has no Shift-JIS form (an unpaired surrogate included), is
// one DOS forbids, equals another name of the folder ignoring letter case
// (both go: possible on a folder with case sensitivity on, and under Wine
// on a Linux folder), or when the entry is a reparse point of any tag (a
// symbolic link, a junction, a mount point: one DOS path names one host
// file, and no path leads out of its drive or into another volume) or a
// device.
//
// The listing gives every entry's attributes and size along with its name,
// so a view read just now serves a directory search as it stands. The
// folder's own stamps, read through a handle before the listing, go with
// the view (dos/win32/folder_cache.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/file_services.h"

namespace dupereap::win32 {

// One entry of a folder's DOS view.
struct ViewEntry {
  std::string dos_name;    // CP932
  std::wstring host_name;  // as the file system names it
  DWORD attributes = 0;    // as the listing gave them
  int64_t size = 0;        // 0 for a folder
  bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

// An entry left out of the view, and why.
struct LeftOutName {
  std::string host_name;  // UTF-8 as far as the host's name is
  LeftOutCause cause;
};

// What the file system says of a folder itself: which folder it is and
// when its entries last changed.
struct FolderStamp {
  uint64_t volume = 0;
  uint64_t index = 0;
  int64_t write_ns = 0;
  int64_t change_ns = 0;
  bool operator==(const FolderStamp&) const = default;
};

class FolderListing {
 public:
  // Entries sorted by the bytes of their DOS names.
  const std::vector<ViewEntry>& Entries() const { return entries_; }
  const std::vector<LeftOutName>& LeftOut() const { return left_out_; }
  // The entry whose DOS name equals `dos_name` ignoring letter case.
  const ViewEntry* Find(std::string_view dos_name) const;
  // The entry with exactly this host name, else the one entry of the view
  // (and none left out) that equals it ignoring case as the system does.
  const ViewEntry* FindHost(std::wstring_view host_name) const;

  const FolderStamp& Stamp() const { return stamp_; }
  // Whether the folder's stamps had settled before the read began, so that
  // the view holds while they stay.
  bool Trusted() const { return trusted_; }
  // Whether the view is a trusted one less this layer's own erasures, with
  // the stamps each left (folder_cache.h): served while those stay, but a
  // name it lacks is asked of a fresh listing.
  bool FollowsOwnErasures() const { return follows_own_erasures_; }
  // Whether the view may stand for its folder while its stamps stay.
  bool Kept() const { return trusted_ || follows_own_erasures_; }
  void Distrust() {
    trusted_ = false;
    follows_own_erasures_ = false;
  }
  // This layer erased the entry `host_name`, and the folder's stamps moved
  // from the view's to `after` with it.
  void TakeOwnErasure(std::wstring_view host_name, const FolderStamp& after);

  // Reads the host folder `folder` (a drive's own folder is followed where
  // it is a reparse point; any other must not be one). `earlier`, an older
  // view of the folder, lends the DOS names of host names it had. Returns 0
  // or the Win32 error.
  static DWORD Read(const std::wstring& folder, bool is_drive_root,
                    FolderListing& out, const FolderListing* earlier = nullptr);

 private:
  void Index();

  std::vector<ViewEntry> entries_;
  std::vector<LeftOutName> left_out_;
  std::unordered_map<std::string, size_t> by_key_;
  std::unordered_map<std::wstring, size_t> by_host_;
  FolderStamp stamp_;
  bool trusted_ = false;
  bool follows_own_erasures_ = false;
};

// Folders listed by this process so far, for tests that count listings.
int64_t FolderListingsRead();

// For tests only: `filter` sees every folder stamp read from now on and
// may change it, to model what a disk under test cannot do (two changes
// in one clock tick, stamped alike). An empty one reads stamps as they are.
void SetFolderStampFilterForTests(std::function<void(FolderStamp&)> filter);

// The stamp of the folder at `folder` now, checked to be a folder (and no
// reparse point unless `is_drive_root`). Returns 0 or the Win32 error.
DWORD ReadFolderStamp(const std::wstring& folder, bool is_drive_root,
                      FolderStamp& out);

// The system's clock as changes are stamped with it, in ns since 1970.
int64_t StampClockNow();

// Whether a stamp `stamp_ns` was settled at `started_ns`: no later change
// could be stamped with the same time. The rule of dos/settled_stamps.h,
// with a folder's granularity told by its stamp: a clock tick's margin, or
// two seconds for a stamp of whole seconds.
bool SettledBefore(int64_t stamp_ns, int64_t started_ns);

}  // namespace dupereap::win32
