// The calls of the preview layer that would change the disk, recorded
// instead of made (SetFileAttr, Erase, EraseIfUnchanged, RevertFileAttr,
// RmDir), with the real services' refusals, and the bookkeeping they share:
// what is gone, the undo of a reset, the folders RmDir must leave (see
// dos/preview_file_services.h).
#include "dos/preview_file_services.h"

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/file_identity.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

// The bits SetFileAttr sets; the folder bit stays what the entry is (a
// search takes it from the disk).
constexpr uint8_t kSettable = faReadOnly | faHidden | faSysFile | faArchive;

}  // namespace

int PreviewFileServices::SetFileAttr(const std::string& path, int attr) {
  const Lock lock(guard_);
  const Found f = Lookup(path, true);
  if (f.code != 0) return -f.code;
  if (f.is_root || f.is_nul) return -dos::kAccessDenied;
  const std::optional<FileIdentity> on_disk =
      inner().Identify(PathText(f.place, f.place.names.size()));
  if (!on_disk) return -dos::kFileNotFound;
  const HostKey id{on_disk->device, on_disk->inode};
  // As on the disk, only a plain file's reset is kept for undoing.
  if ((f.entry.attr & faDirectory) == 0) {
    auto before = shown_.find(id);
    undo_[id] = Undo{before == shown_.end()
                         ? std::nullopt
                         : std::optional<ShownAttributes>(before->second),
                     on_disk->ctime_ns};
  }
  shown_[id] =
      ShownAttributes{static_cast<uint8_t>(attr & kSettable), f.entry.size};
  return 0;
}

void PreviewFileServices::Erase(const std::string& path) {
  const Lock lock(guard_);
  const Found f = Lookup(path, true);
  if (f.code != 0) throw IOError(f.code);
  if (f.is_root || f.is_nul || (f.entry.attr & faDirectory)) {
    throw IOError(dos::kAccessDenied);
  }
  const std::optional<HostKey> id =
      HostKeyOf(PathText(f.place, f.place.names.size()));
  if (!id) throw IOError(dos::kFileNotFound);
  if (f.entry.attr & faReadOnly) throw IOError(dos::kAccessDenied);
  RecordGone(f);
  // Other links of the file keep what a reset gave it, as on the disk; the
  // unlink stamps their change time, after which a revert undoes nothing.
  undo_.erase(*id);
}

void PreviewFileServices::EraseIfUnchanged(const std::string& path,
                                           const FileIdentity& expected,
                                           const std::string& keep_path,
                                           const FileIdentity& keep) {
  const Lock lock(guard_);
  const Found t = Lookup(path, true);
  if (t.code != 0) throw IOError(t.code);
  if (t.is_root || t.is_nul || (t.entry.attr & faDirectory)) {
    throw IOError(dos::kAccessDenied);
  }
  const Found k = Lookup(keep_path, true);
  if (k.code != 0 || k.is_root || k.is_nul) throw IOError(dos::kAccessDenied);
  // The second test: one file shown twice by a stacking file system that
  // passes the inode number of the file below through (an overlay's merged
  // view of a lower file). The real erasure refuses these where one of the
  // folders is on such a file system, which only the host can say; on any
  // other, such a match of nanosecond stamps is no coincidence to expect.
  if (SameHostFile(keep, expected) ||
      SameInodeAndContentOnOtherDevices(expected, keep)) {
    throw IOError(dos::kAccessDenied);  // one file under both paths
  }
  // Asked afresh of the disk, as the real erasure asks: the file must be
  // the one compared, unchanged. No reset of this preview stamped it.
  const std::optional<FileIdentity> now =
      inner().Identify(PathText(t.place, t.place.names.size()));
  if (!now || !(*now == expected)) throw IOError(dos::kFileNotFound);
  if (t.entry.attr & faReadOnly) throw IOError(dos::kAccessDenied);
  // The real erasure looks at the kept file again once the erased one is
  // moved aside: a second view of the same file through a bind, overlay or
  // FUSE mount is then gone or stamped. No such move is made here, so such
  // a second view passes this test, which the real run refuses.
  const std::optional<FileIdentity> kept =
      inner().Identify(PathText(k.place, k.place.names.size()));
  if (!kept || (k.entry.attr & faDirectory) || !(*kept == keep)) {
    throw IOError(dos::kAccessDenied);
  }
  RecordGone(t);
  // Other links of the file get back what the reset took away.
  UndoLastReset({now->device, now->inode});
}

int PreviewFileServices::RevertFileAttr(const std::string& path) {
  const Lock lock(guard_);
  const Found f = Lookup(path, true);
  if (f.code != 0) return -f.code;
  if (f.is_root || f.is_nul) return 0;
  const std::optional<FileIdentity> on_disk =
      inner().Identify(PathText(f.place, f.place.names.size()));
  if (!on_disk) return -dos::kFileNotFound;
  const HostKey id{on_disk->device, on_disk->inode};
  auto it = undo_.find(id);
  if (it == undo_.end()) return 0;
  // Another change came after the reset: it is not undone.
  if (it->second.ctime_ns != on_disk->ctime_ns) {
    undo_.erase(it);
    return 0;
  }
  UndoLastReset(id);
  return 0;
}

void PreviewFileServices::RmDir(const std::string& path) {
  const Lock lock(guard_);
  const Found f = Lookup(path, false);
  if (f.code != 0) {
    // The missing last name of a folder's path is a missing path to DOS.
    throw IOError(f.code == dos::kFileNotFound ? dos::kPathNotFound : f.code);
  }
  if (f.is_nul || (!f.is_root && (f.entry.attr & faDirectory) == 0)) {
    throw IOError(dos::kPathNotFound);
  }
  const std::string text = PathText(f.place, f.place.names.size());
  const std::optional<HostKey> folder = HostKeyOf(text);
  if (!folder) throw IOError(dos::kPathNotFound);
  if (IsCurrentDirectoryOfAnyDrive(*folder)) {
    throw IOError(dos::kCurrentDirectory);
  }
  if (f.is_root || IsRootOfAnyDrive(*folder)) {
    throw IOError(dos::kAccessDenied);
  }
  if (!EmptiedFolder(text, *folder)) throw IOError(dos::kAccessDenied);
  RecordGone(f);
}

void PreviewFileServices::RecordGone(const Found& found) {
  const std::vector<std::string>& names = found.place.names;
  const std::optional<HostKey> folder =
      HostKeyOf(PathText(found.place, names.size() - 1));
  if (!folder) return;
  const std::string key = NameKey(names.back());
  gone_.insert({folder->first, folder->second, key});
  gone_names_.insert(key);
}

void PreviewFileServices::UndoLastReset(const HostKey& id) {
  auto it = undo_.find(id);
  if (it == undo_.end()) return;
  if (it->second.before) {
    shown_[id] = *it->second.before;
  } else {
    shown_.erase(id);
  }
  undo_.erase(it);
}

bool PreviewFileServices::IsCurrentDirectoryOfAnyDrive(
    const HostKey& folder) const {
  for (char drive : inner().Drives()) {
    try {
      if (HostKeyOf(inner().GetDir(drive)) == folder) return true;
    } catch (const IOError&) {
      // A drive whose current directory cannot be had holds none.
    }
  }
  return false;
}

bool PreviewFileServices::IsRootOfAnyDrive(const HostKey& folder) const {
  for (char drive : inner().Drives()) {
    if (HostKeyOf(std::string(1, drive) + ":\\") == folder) return true;
  }
  return false;
}

}  // namespace dupereap
