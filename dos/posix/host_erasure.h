// The host-level steps of an erasure that must lose nothing: the file that
// goes is the file that was compared, unchanged, and never a second view of
// the file it matched.
//
// Device and inode numbers tell two files apart only within one mount of one
// file system: a bind mount, an overlay's merged view of its upper folder, a
// FUSE view (bindfs) or an NFS mount of a local folder show one file under
// other numbers. So the erasure is done in two steps: the file is first moved
// to a temporary name in its own folder, then the file it matched is looked
// at afresh at its own path. Had the two been one file, the move took the
// other path's file away or stamped it (a rename sets the moved file's change
// time); then the file is moved back. Only when the other file is still there
// and unchanged is the temporary name removed.
//
// Should the program die between the two steps, the file is still in its
// folder, under the temporary name (dos/posix/host/erasure_temp_name.h): a
// marker, sixteen random hex digits, a hyphen and the file's whole own name.
// The next search that lists the folder puts it back (dos/posix/
// directory_search.h). A file whose whole name would not fit that form goes
// into a temporary folder of its own in its folder, under its own name (the
// folder form of dos/posix/host/erasure_temp_name.h).
//
// Every step after the first check acts through the file's folder opened
// once and proved the folder its view listed (device and inode): the looks,
// the move aside, the unlink, the move back and the move into a trash. A
// folder of the path swapped meanwhile for a link, or for another folder,
// is never followed; the erasure is refused and the file stays.
//
// The stamps are asked of the file system itself (statx with
// AT_STATX_FORCE_SYNC), so a FUSE or network mount's cache of attributes
// cannot answer with what was true before the move.
//
// Every system call of these steps, and of the primitives they build on (the
// walk of a long path, the extended attributes, the file-system kind), goes
// through one table (dos/posix/host/host_erasure_calls.h), so that tests can
// make the failures no disk produces: the move back refused, the unlink
// after the move aside, a look between the steps.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "dos/file_services.h"
#include "dos/posix/dos_result.h"

namespace dupereap {

// What is asked afresh of an entry about to be erased.
struct FreshEntry {
  FileIdentity identity;
  bool regular = false;  // a plain file
  uint64_t links = 0;    // its link count
  uint32_t mode = 0;     // type and permission bits
};

// The entry at `host_path` itself (no link followed), fresh from the file
// system, or the DOS error of the host's refusal (the path naming a file).
DosResult<FreshEntry> FreshEntryAt(const std::string& host_path);
// The same for a file meant to be a regular one, and where the file
// system's own cache could answer a stat (FUSE) taken from the file opened:
// the one look that reaches the file itself there.
DosResult<FreshEntry> FreshFileEntryAt(const std::string& host_path);
// The identity and stamps of an open file, the same way.
DosResult<FileIdentity> FreshIdentityOfOpen(int fd);
// What FreshEntryAt asks, of the file open as `fd`.
DosResult<FreshEntry> FreshEntryOfOpen(int fd);

// Whether a file of `folder_a` with identity `a` and one of `folder_b` with
// identity `b` are one file shown twice by a stacking file system (overlay,
// FUSE) that passes the inode number of the file below through: same inode
// number and content stamps, other devices, and one of the folders on such a
// file system. An overlay's merged view of a lower file is the case the
// move-aside test cannot tell: the move copies the file up and leaves the
// lower one as it was.
bool ShownTwiceByAStackedMount(const std::string& folder_a,
                               const FileIdentity& a,
                               const std::string& folder_b,
                               const FileIdentity& b);

// The attributes an attribute reset changes (the permission bits and the
// user.DOSATTRIB extended attribute), as they were before it, to be put
// back when the reset does not end in an erasure, or on the other links of
// a file that has more than one.
struct AttributeSnapshot {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t ctime_before_ns = 0;  // the file's change time before the reset
  int64_t ctime_after_ns = -1;  // after it, once made
  mode_t mode = 0;              // permission bits
  std::optional<std::string> dos_attrib;  // nothing: no such attribute
};

// The snapshot of the entry at `host_path`, whose lstat is `st`; nothing
// when its extended attribute cannot be read (other than being absent).
std::optional<AttributeSnapshot> TakeAttributeSnapshot(
    const std::string& host_path, const struct stat& st);
// Writes the snapshot's attributes back onto the entry at `host_path`.
// Returns no error or the DOS error of the host's refusal.
[[nodiscard]] std::error_code RestoreAttributes(
    const std::string& host_path, const AttributeSnapshot& snapshot);

// The folder `host_folder` opened (O_PATH, its last name never followed
// but for a drive's own folder that is a link) and proved the folder of
// device `device` and inode `inode`: the descriptor, or file not found
// for another folder or none (a folder swapped since it was listed), or
// the DOS error of the host's refusal.
DosResult<int> OpenListedFolder(const std::string& host_folder, uint64_t device,
                                uint64_t inode);
// A descriptor of the table's, closed through it when it goes.
class ErasureDescriptor {
 public:
  explicit ErasureDescriptor(int fd = -1) : fd_(fd) {}
  ~ErasureDescriptor();
  ErasureDescriptor(const ErasureDescriptor&) = delete;
  ErasureDescriptor& operator=(const ErasureDescriptor&) = delete;
  int fd() const { return fd_; }
  void Reset(int fd);
  // Gives the descriptor up, unclosed.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// What FreshEntryAt asks, of the entry `name` of the folder `dir`.
DosResult<FreshEntry> FreshEntryIn(int dir, const char* name);
// The snapshot's attributes written back onto the entry `name` of the
// folder `dir` (never following a link).
[[nodiscard]] std::error_code RestoreAttributesIn(
    int dir, const std::string& name, const AttributeSnapshot& snapshot);

// Where a file moved aside lies: under a temporary name of its folder, or
// under its own name in a temporary folder of its own there.
struct AsideFile {
  std::string temp_name;  // the file's or the temporary folder's
  std::string own_name;
  ErasureDescriptor temp_folder;  // the folder form's folder, else -1
  bool folder_form = false;       // in a temporary folder of its own

  bool InFolder() const { return folder_form; }
  // The folder and name to reach the file by, `dir` being its folder's.
  int Dir(int dir) const { return InFolder() ? temp_folder.fd() : dir; }
  const char* Name() const {
    return InFolder() ? own_name.c_str() : temp_name.c_str();
  }
  // Its host path, `folder` being its folder's.
  std::string HostPath(const std::string& folder) const;
};

// rename() of `from` in `from_dir` to `to` in `to_dir` that never replaces
// an entry (a look first where the file system refuses RENAME_NOREPLACE).
// Returns 0 or the errno.
int RenameNoReplaceAt(int from_dir, const char* from, int to_dir,
                      const char* to);

// Moves the entry `host_name` of the folder `dir` aside, never over an
// entry: no error with `aside` set, or the DOS error of the host's refusal.
[[nodiscard]] std::error_code MoveAsideIn(int dir, const std::string& host_name,
                                          AsideFile& aside);
// Moves it back under its own name, never over an entry that took that
// name meanwhile, and removes the temporary folder of the folder form.
[[nodiscard]] std::error_code MoveBackIn(int dir, AsideFile& aside);
// Unlinks it, and removes the temporary folder of the folder form.
[[nodiscard]] std::error_code UnlinkAside(int dir, AsideFile& aside);

// Moves the temporary name `temp_name` of the folder `folder` back to
// `host_name`, never over an entry that took that name meanwhile. Returns no
// error or the DOS error.
std::error_code MoveBack(const std::string& folder,
                         const std::string& temp_name,
                         const std::string& host_name);

}  // namespace dupereap
