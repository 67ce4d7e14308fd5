// The DOS file services: the program's only way to the disk.
//
// Paths are DOS paths in Shift-JIS: an optional drive letter and ':', then
// names separated by '\' (or '/'), with '.' and '..'. Absolute ("c:\a"),
// drive-relative ("d:a"), root-relative ("\a") and relative ("a") paths are
// resolved against the current drive and the current directory of each drive,
// which these services keep as DOS does. One DOS path names at most one host
// file: names that do not convert to CP932 and back, that hold a byte DOS
// forbids, or that equal another name of their folder ignoring letter case are
// left out of the view, and so are links, FIFOs, sockets, devices and the
// mount points of pseudo file systems. Lookups ignore letter case.
//
// Threads: every call may be made from any thread, at the same time as
// others; a handle or a search record is used by one thread at a time. The
// current drive and directories are shared: threads other than the one that
// sets them use absolute paths. Wrappers keep the same promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/file_identity.h"

namespace dupereap {

// DOS attribute bits.
enum : uint8_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faAnyFile = 0x3F,
};

// One entry found by a directory search. `state` belongs to the services and
// is released by FindClose (or when the record goes away).
struct SearchRec {
  std::string name;  // DOS name (CP932), as listed
  uint8_t attr = 0;
  int64_t size = 0;
  std::shared_ptr<void> state;
};

// What a content comparison proved: each file as it was from its open to
// its last block. An erasure decided on it erases only the sweep file, and
// only while both are still these.
struct ComparedPair {
  FileIdentity reference;
  FileIdentity sweep;
};

// Why an entry of a host folder is left out of the DOS view; each entry
// gets the first cause that holds, in this order.
enum class LeftOutCause {
  kNoShiftJisForm,    // its name does not convert to CP932 and back
  kForbiddenName,     // its name holds a byte DOS forbids, or is "nul"
  kCaseCollision,     // another name of its folder has its DOS name,
                      // ignoring letter case
  kNotFileOrFolder,   // a link, FIFO, socket or device
  kPseudoFileSystem,  // the mount point of a pseudo file system
  kInterruptedErasure,  // a plain file an interrupted erasure left under its
                        // temporary name, not put back: its own name is
                        // taken or is itself of that form, the name is of
                        // an earlier version's form (which may be cut), or
                        // it lies outside the folders where files are put
                        // back (SetPutBackScope); checked before
                        // kCaseCollision
  kTrashFolder,  // a trash folder: the home trash, or a .Trash or
                 // .Trash-UID folder at the top of a mount; checked before
                 // kCaseCollision
};

// One entry left out of the view of a folder, by its host path (UTF-8 as
// far as the host's name is).
struct LeftOutEntry {
  std::string host_path;
  LeftOutCause cause;
};

// A plain file that an interrupted erasure left under its temporary name,
// put back under its own name by a search with wildcards (or, where the
// services only tell, that would be).
struct PutBackEntry {
  std::string temp_host_path;  // where it was found
  std::string host_path;       // its own name, where it is (or would be) now
  bool done = false;           // false: the services only tell
};

using FileHandle = int;

// Where the checked erasure puts a file instead of unlinking it: a trash
// from which the user can take it back.
class Wastebasket {
 public:
  virtual ~Wastebasket() = default;
  // Moves the plain file at `host_path` into the trash. True, with the
  // path it has there in `path_in_trash`, when it was moved; false when no
  // trash takes it (the file then stays where it was).
  virtual bool Take(const std::string& host_path,
                    std::string& path_in_trash) = 0;
  // The same for the entry `name` of the folder open as `folder_fd`, whose
  // path was `host_path`: a basket that can act through the descriptor
  // never looks the path up again (a folder on it may have been swapped
  // for a link since). By default, Take of `host_path`.
  virtual bool TakeAt(int folder_fd, const std::string& name,
                      const std::string& host_path,
                      std::string& path_in_trash) {
    (void)folder_fd;
    (void)name;
    return Take(host_path, path_in_trash);
  }
};

// A file an erasure left under a temporary name, its move back having
// failed, and still there: where it was, where it lies, its identity.
struct LeftAsideFile {
  std::string dos_path;  // the path the erasure was asked of
  std::string host_path;
  std::string temp_host_path;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const LeftAsideFile&) const = default;
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  // Drive letters of the drive table, lower case, in order.
  virtual std::vector<char> Drives() const = 0;
  // The current drive, lower case.
  virtual char CurrentDrive() const = 0;
  // Current directory of `drive` (0 for the current drive) in full DOS form,
  // drive letter upper case, no trailing backslash except at a root:
  // "C:\work\old", "C:\". Raises IOError(15) for a drive not in the table.
  virtual std::string GetDir(char drive) const = 0;
  // Changes directory; a path with a drive letter also makes that drive the
  // current drive ("d:" alone only changes the drive). Raises IOError: 15 for
  // an unknown drive, 21 for a drive not ready, 3 for a missing folder.
  virtual void ChDir(const std::string& path) = 0;

  // Starts a search: `pattern` is a folder path plus a last component that
  // may hold '*' and '?'. Returns 0 and fills `rec`, or the negated DOS code
  // (-18 no more entries, -3 path not found, -2 file not found, ...). Normal,
  // read-only and archive entries always match; hidden, system, folder and
  // (at a drive root) volume-label entries only when `attr` asks for them.
  // Entries come sorted by the bytes of their DOS names.
  virtual int FindFirst(const std::string& pattern, int attr,
                        SearchRec& rec) = 0;
  // Next entry of the search in `rec`: 0, or the negated DOS code.
  virtual int FindNext(SearchRec& rec) = 0;
  // Releases the search; safe on a search that found nothing.
  virtual void FindClose(SearchRec& rec) = 0;
  // From now on `observer` hears of every entry left out of the view of a
  // folder that a search with wildcards lists: once per entry and search,
  // during its FindFirst, as the folder is at that read (an entry gone since
  // an earlier read is not told). An empty function ends it. The observer
  // must not call these services; what it raises leaves the FindFirst.
  virtual void SetLeftOutObserver(
      std::function<void(const LeftOutEntry&)> observer) = 0;
  // A search with wildcards that meets, in a folder it lists, a plain file
  // an interrupted erasure left under its temporary name puts it back under
  // its own name when that name is free (never over an entry), lists the
  // folder again and finds it there as any other file; one it cannot put
  // back is left out (kInterruptedErasure). With `put_back` false (a
  // preview: nothing may change) it puts nothing back, and tells each one
  // whose name is free as one it would put back, not as left out; the
  // views then show each such file under its own name, as its folder would
  // be once it was put back (found by searches, opened, identified and
  // compared, read through its temporary name, which stays). On by
  // default. Services whose erasures leave no such names (Windows', with
  // its pending deletion) have nothing to put back and ignore it.
  virtual void SetPutBackLeftovers(bool put_back) { (void)put_back; }
  // From now on such a search puts back (or tells it would) only the
  // leftovers in the folder `dos_folder` and, with `with_subfolders`, in
  // the folders below it: the sweep folder's, where files are erased.
  // Elsewhere (the reference folder outside it, a folder merely shown) a
  // leftover stays where it is, left out (kInterruptedErasure). An empty
  // `dos_folder`, or one that names no folder: nowhere. Until it is first
  // called: everywhere. Services without leftovers ignore it.
  virtual void SetPutBackScope(const std::string& dos_folder,
                               bool with_subfolders) {
    (void)dos_folder;
    (void)with_subfolders;
  }
  // From now on `observer` hears of each file such a search puts back (or
  // would), during its FindFirst; the same terms as the left-out observer.
  virtual void SetPutBackObserver(
      std::function<void(const PutBackEntry&)> observer) {
    (void)observer;
  }

  // True when a plain search finds the name: a normal, read-only or archive
  // file (not hidden, system or folder). "nul" in any existing folder passes.
  bool FileExists(const std::string& path);
  // Folder-exists test: one own trailing backslash is ignored; a bare drive
  // "c:" exists without disk access; otherwise a search asking for folders
  // must find an entry with the folder bit (hidden or system folders don't).
  bool DirectoryExists(const std::string& path);
  // Sets the attribute byte (read-only, hidden, system, archive), each by
  // the host's own means for it (the POSIX services: the owner's write bit
  // and the user.DOSATTRIB extended attribute; the Win32 services: the file
  // system's attributes). Returns 0 or the negated DOS code.
  virtual int SetFileAttr(const std::string& path, int attr) = 0;

  // Opens an existing file for reading. Raises IOError (2 missing file, 3
  // missing path, 5 refused, 4 too many open files, ...).
  virtual FileHandle OpenRead(const std::string& path) = 0;
  // Size of an open file in bytes (64-bit). Raises IOError.
  virtual int64_t FileSize(FileHandle h) = 0;
  // True when the position is at or beyond the size. Raises IOError.
  virtual bool Eof(FileHandle h) = 0;
  // Reads up to `count` bytes; returns how many were read (short at the end,
  // no error). Raises IOError.
  virtual size_t BlockRead(FileHandle h, void* buffer, size_t count) = 0;
  // Closes the file. Raises IOError when the system refuses.
  virtual void Close(FileHandle h) = 0;
  // Identity and stamps of an open file as they are now (asked of the file
  // system itself, past any cache of attributes). Raises IOError.
  virtual FileIdentity IdentifyOpen(FileHandle h) = 0;
  // How long, in nanoseconds from now, until the stamps of `identity`,
  // taken just now of the open file `h`, count as settled; 0 when they do.
  // Settled stamps lie more than the file system's stamp granularity
  // (2 s on FAT, whole seconds on some, a clock tick elsewhere) before the
  // clock reading this call takes: any write after that reading changes
  // them, so a read begun after an answer of 0 is proved by the stamps
  // staying (dos/settled_stamps.h). At most one granularity and one clock
  // tick for stamps in the past; stamps in the future answer longer.
  // Raises IOError.
  virtual int64_t NanosecondsUntilSettled(FileHandle h,
                                          const FileIdentity& identity) = 0;

  // Erases a file. Raises IOError: 5 read-only or a folder, 2 missing.
  virtual void Erase(const std::string& path) = 0;
  // Erases the file at `path` only while it is the file `expected` names,
  // unchanged (device, inode, size, modification and change time; a change
  // of attributes by this layer's own SetFileAttr excepted), and only when
  // its going leaves the file `keep` at `keep_path` in place and unchanged:
  // that is, when the two are not one file seen through two mounts, which
  // device numbers cannot tell. Raises IOError: 2 when `path` is no longer
  // that file, 5 read-only or when `keep` went or changed with it, and the
  // codes of Erase. On every refusal the file stays at `path`.
  virtual void EraseIfUnchanged(const std::string& path,
                                const FileIdentity& expected,
                                const std::string& keep_path,
                                const FileIdentity& keep) = 0;
  // Returns once every close that an erasure before this call left
  // pending has finished. An erasure may leave the close of its file's last
  // descriptor to other threads of these services (where that close waits
  // for the disk, as for the freed blocks' trim on a file system mounted
  // with discard): the file is unlinked when the erasure returns, its
  // blocks free only once that close has finished. A close that fails has
  // finished too, with nothing to report: the file is gone either way. A
  // run calls this before it tells its end and the bytes it freed, on
  // every way out. Raises nothing.
  virtual void AwaitPendingCloses() = 0;
  // From now on EraseIfUnchanged hands the file, after every check and
  // under its own name again, to `basket` instead of unlinking it; a file
  // the basket does not take is not erased (IOError 5) and stays at its
  // path. Null: erasures unlink. `basket` must outlive its use here.
  virtual void SetWastebasket(Wastebasket* basket) = 0;
  // The files EraseIfUnchanged left under a temporary name so far (their
  // move back failed) that are still there: a run names them at its end.
  // A later search of their folder puts them back. Raises nothing.
  virtual std::vector<LeftAsideFile> LeftAsideFiles() { return {}; }
  // Puts back the attributes the file at `path` had before this layer's
  // last SetFileAttr on it, when no other change came after; nothing
  // otherwise. For an attribute reset that did not end in an erasure.
  // Returns 0 or the negated DOS code.
  virtual int RevertFileAttr(const std::string& path) = 0;
  // Removes a folder. Raises IOError: 5 not empty, 16 the current directory
  // of any drive, 3 missing.
  virtual void RmDir(const std::string& path) = 0;

  // Identity and stamps of the file a DOS path names, or nothing when the
  // path names no file of the view.
  virtual std::optional<FileIdentity> Identify(const std::string& path) = 0;
  // True when both paths name the same host file (device and inode).
  bool SameFile(const std::string& a, const std::string& b);

  // The DOS form of an absolute host path ("C:\home\user", names as listed),
  // or nothing when some name on its way is left out of the view or no drive
  // holds it. Raises IOError when a folder on the way cannot be read (4 too
  // many open files, 5 refused): that is no proof of a name left out.
  virtual std::optional<std::string> DosPathOfHost(
      const std::string& host_path) = 0;
  // The host path of the file or folder a DOS path names (UTF-8 as far
  // as the host's names are; on Windows the full path without its "\\?\"
  // prefix), or nothing when it names none. For telling a reader where a
  // file lay (the tool's JSON output); nothing may be opened or erased by
  // it, since another program may replace the file at any moment.
  virtual std::optional<std::string> HostPathOf(const std::string& dos_path) {
    (void)dos_path;
    return std::nullopt;
  }
  // How many more descriptors (files open, folders being read) the process
  // may hold at once, beyond those it holds now and those these services
  // may come to keep for themselves; nothing where the host sets no such
  // bound. Taken afresh at each call. The run's workers take no more than
  // the run can spare (engine/run_jobs.h).
  virtual std::optional<int64_t> DescriptorsToSpare() { return std::nullopt; }

 protected:
  // The steps the calls above are made of, for services that must take them
  // otherwise (from what they keep, or past a drive they pretend is not
  // ready); each answers as its call would.
  //
  // FileExists's search: FindFirst(path, 0) finds an entry.
  virtual bool PlainSearchFinds(const std::string& path);
  // DirectoryExists's search, for a `name` that is no bare drive and has no
  // trailing backslash of its own: FindFirst(name, faDirectory) finds an
  // entry with the folder bit.
  virtual bool FolderSearchFinds(const std::string& name);
  // The identities SameFile compares, device and inode at least (the other
  // fields may be 0), each nothing where its path names no file or folder
  // of the view: Identify of each.
  using IdentityPair =
      std::pair<std::optional<FileIdentity>, std::optional<FileIdentity>>;
  virtual IdentityPair IdentifyBoth(const std::string& a, const std::string& b);

 private:
  // Hands the steps on to the services it wraps.
  friend class ForwardingFileServices;
};

}  // namespace dupereap
