// What this layer lets go, and on which terms: the erasure of a file, the
// erasure of a file only while it is the file that was compared, and the
// removal of a folder.
//
// The rules are DOS's where DOS has them: a read-only file is refused (as
// the owner's write bit, here also where the host would let the unlink
// through, for a superuser or in a writable folder), a folder is removed
// only when empty and never while it is the current directory of a drive
// or a drive's own host folder. Every entry is the one its folder's view
// lists: one replaced since it was listed is "file not found". The host
// steps of the checked erasure are dos/posix/host_erasure.h; after each
// erasure the listing cache and the recent folders go on with the folder's
// view less the file, without reading it again. With a wastebasket, the
// checked erasure ends by moving the file into it instead of unlinking it;
// without, the last close of the file it unlinks (where its blocks are
// freed) may be left to the closers (dos/posix/descriptor_closers.h).
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <vector>

#include "dos/file_services.h"
#include "dos/posix/attribute_resets.h"
#include "dos/posix/descriptor_closers.h"
#include "dos/posix/dos_drives.h"
#include "dos/posix/host_erasure.h"
#include "dos/posix/path_resolver.h"
#include "dos/posix/view/folder_listing_cache.h"

namespace dupereap {

// One descriptor held in reserve (of /dev/null), let go for the open of
// an erasure's folder when no other is left, and taken again after: an
// erasure needs no descriptor of the process's own to spare.
class ReserveDescriptor {
 public:
  ReserveDescriptor() { Renew(); }
  ~ReserveDescriptor();
  ReserveDescriptor(const ReserveDescriptor&) = delete;
  ReserveDescriptor& operator=(const ReserveDescriptor&) = delete;
  // Closes it; false when none was held.
  bool Free();
  // Opens it again when let go (nothing when none can be had).
  void Renew();

 private:
  int fd_ = -1;
};

class Erasure {
 public:
  Erasure(const DosDrives& drives, FolderListingCache& cache,
          PathResolver& resolver, AttributeResets& resets,
          DescriptorClosers& closers)
      : drives_(drives),
        cache_(cache),
        resolver_(resolver),
        resets_(resets),
        closers_(closers) {}

  // Erases the file `path` names: its Locate errors, access denied for a
  // read-only file, a folder, a root or the NUL device.
  [[nodiscard]] std::error_code Erase(const std::string& path);
  // Erases the file `path` names while it is the file `expected`, unchanged
  // but for this layer's own attribute reset, and only when its going
  // leaves `keep` at `keep_path` as it was (dos/file_services.h): file not
  // found when `path` is no longer that file, access denied when `keep`
  // went or changed with it, and the errors of Erase. On every refusal the
  // file stays at `path`. `views` is the lock of the views (the services'),
  // not held by the caller: taken alone for the look-ups and the cache's
  // update, let go for the host's calls between. The caller keeps to one
  // erasure at a time, and holds the resets and the basket still.
  [[nodiscard]] std::error_code EraseIfUnchanged(std::shared_mutex& views,
                                                 const std::string& path,
                                                 const FileIdentity& expected,
                                                 const std::string& keep_path,
                                                 const FileIdentity& keep);
  // The files EraseIfUnchanged left under a temporary name (their move
  // back failed) that are still there.
  std::vector<LeftAsideFile> LeftAside() const;
  // Where EraseIfUnchanged puts the files it erases (null: unlinked).
  void SetWastebasket(Wastebasket* basket) { basket_ = basket; }
  // Removes the folder `path` names: path not found for a missing one or a
  // file, current directory for the current directory of any drive,
  // access denied for a drive's host folder or one not empty.
  [[nodiscard]] std::error_code RmDir(const std::string& path);

 private:
  const DosDrives& drives_;
  FolderListingCache& cache_;
  PathResolver& resolver_;
  AttributeResets& resets_;
  DescriptorClosers& closers_;
  // The end of EraseIfUnchanged with a basket: the file `id`, checked and
  // moved `aside` in the folder of `t` (open as `dir`), goes into the
  // basket.
  [[nodiscard]] std::error_code FinishInBasket(
      std::unique_lock<std::shared_mutex>& alone, const std::string& path,
      const Target& t, int dir, AsideFile& aside, const FileIdentity& id,
      const AttributeSnapshot* own_reset);
  // Notes the file `id` of `t` left `aside` by a failed move back.
  void NoteLeftAside(const std::string& path, const Target& t,
                     const AsideFile& aside, const FileIdentity& id);

  // The folder of `t` opened and proved the one listed
  // (OpenListedFolder), with the reserve let go should no descriptor be
  // left; the caller renews the reserve once the folder is closed.
  DosResult<int> OpenFolderOf(const Target& t);

  Wastebasket* basket_ = nullptr;
  ReserveDescriptor reserve_;
  mutable std::mutex left_aside_mutex_;
  std::vector<LeftAsideFile> left_aside_;
};

}  // namespace dupereap
