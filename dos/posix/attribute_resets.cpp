/*
 * Changes a file's attributes and can take the change back. Set stores a snapshot in a map keyed
 * by device and inode, together with the change time its own write left; Revert restores it only
 * while the file still carries that time. Of, Forget and Restamped let other code read, drop or
 * re-date an entry between the two.
 */
#include "dos/posix/attribute_resets.h"

#include <sys/stat.h>

#include <optional>

#include "dos/dos_error.h"
#include "dos/posix/dos_attributes.h"
#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/host/host_erasure_calls.h"

namespace dupereap {

std::error_code AttributeResets::Set(const std::string& path, int attr) {
  DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found.error();
  const Target& t = *found;
  if (t.is_root || t.is_nul) return DosError(dos::kAccessDenied);
  struct stat st {};
  const HostAt at(t.host_path);
  if (!at.Ok() || ErasureSystemCalls().fstatat(at.Dir(), at.Name(), &st,
                                               AT_SYMLINK_NOFOLLOW) != 0) {
    return DosErrorOfLastErrno(true);
  }
  if (!SameInode(st, t.entry.st)) return DosError(dos::kFileNotFound);
  // What the reset changes is kept, to be put back where no erasure
  // follows and on the file's other links.
  std::optional<AttributeSnapshot> snapshot =
      S_ISREG(st.st_mode) ? TakeAttributeSnapshot(t.host_path, st)
                          : std::nullopt;
  // The result is held, not returned at once: the snapshot is stored even when the write reports
  // an error.
  const std::error_code result =
      WriteDosAttributes(t.host_path, st, t.entry.dos_name, attr);
  if (snapshot) {
    // Read again after the write, since changing attributes moves the change time that Revert will
    // compare.
    struct stat after {};
    if (ErasureSystemCalls().fstatat(at.Dir(), at.Name(), &after,
                                     AT_SYMLINK_NOFOLLOW) == 0 &&
        SameInode(after, st)) {
      snapshot->ctime_after_ns = StampNanoseconds(after.st_ctim);
    }
    if (kept_.size() >= kMaxKept) kept_.clear();
    kept_[{snapshot->device, snapshot->inode}] = *snapshot;
  }
  return result;
}

std::error_code AttributeResets::Revert(const std::string& path) {
  DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found.error();
  const Target& t = *found;
  if (t.is_root || t.is_nul) return {};
  struct stat st {};
  const HostAt at(t.host_path);
  if (!at.Ok() || ErasureSystemCalls().fstatat(at.Dir(), at.Name(), &st,
                                               AT_SYMLINK_NOFOLLOW) != 0) {
    return DosErrorOfLastErrno(true);
  }
  auto it = kept_.find({st.st_dev, st.st_ino});
  // Nothing kept counts as success, so a second Revert is harmless.
  if (it == kept_.end()) return {};
  const AttributeSnapshot snapshot = it->second;
  // Copied first, as erasing ends the entry's life; each Set gets one attempt at undoing, whatever
  // its outcome.
  kept_.erase(it);
  // Another change came after the reset: it is not undone.
  if (StampNanoseconds(st.st_ctim) != snapshot.ctime_after_ns) return {};
  return RestoreAttributes(t.host_path, snapshot);
}

// The pointer goes into the map: a later Set may overwrite or drop what it points to.
const AttributeSnapshot* AttributeResets::Of(uint64_t device,
                                             uint64_t inode) const {
  auto it = kept_.find({device, inode});
  return it == kept_.end() ? nullptr : &it->second;
}

void AttributeResets::Forget(uint64_t device, uint64_t inode) {
  kept_.erase({device, inode});
}

void AttributeResets::Restamped(uint64_t device, uint64_t inode,
                                int64_t ctime_ns) {
  auto it = kept_.find({device, inode});
  // If Set left time 100 and a move made it 250, storing 250 lets Revert's comparison still match.
  if (it != kept_.end()) it->second.ctime_after_ns = ctime_ns;
}

}  // namespace dupereap
