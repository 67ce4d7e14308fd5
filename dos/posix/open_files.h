// The files opened for reading, and the calls that read them.
//
// A handle is the host's file descriptor itself, kept in a table so that a
// handle this layer did not give out, or gave out and closed, is refused as
// an invalid handle rather than reaching some other descriptor of the
// process. Only entries of the view are opened: plain files, never through
// a link, never a FIFO that would block the open, and the NUL device.
//
// The table is one flag per descriptor number, set and cleared atomically,
// so that the handle calls (FileSize, Eof, BlockRead, IdentifyOpen, Close)
// take no lock at all: several threads read their own open files at once,
// each handle used by one thread at a time. (Numbers beyond the descriptor
// limit at start, should it be raised later, go to a set under a lock.)
// OpenRead goes through the path resolver, which the caller guards; the
// opening itself (OpenFound) needs no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "dos/file_services.h"
#include "dos/posix/descriptor_closers.h"
#include "dos/posix/dos_result.h"
#include "dos/posix/host/stamp_file_systems.h"
#include "dos/posix/path_resolver.h"

namespace dupereap {

class OpenFiles {
 public:
  // `closers` hold descriptors of erased files until they close them: an
  // open short of descriptors waits for them and tries once more.
  OpenFiles(PathResolver& resolver, DescriptorClosers& closers);
  // Closes whatever is still open.
  ~OpenFiles();
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  // Opens the file `path` names: its Locate errors, access denied for a
  // folder or root, file not found for an entry replaced since it was
  // listed, and the host's refusals.
  DosResult<FileHandle> OpenRead(const std::string& path);
  // OpenRead's two halves: the look-up through the views, which needs the
  // lock of the views, and the open of what it found, which needs none.
  DosResult<Target> Find(const std::string& path);
  DosResult<FileHandle> OpenFound(const Target& found);
  // Size in bytes; whether the position is at or beyond it.
  DosResult<int64_t> FileSize(FileHandle h) const;
  DosResult<bool> Eof(FileHandle h) const;
  // Up to `count` bytes into `buffer`: how many were read, short only at
  // the end.
  DosResult<size_t> BlockRead(FileHandle h, void* buffer, size_t count) const;
  [[nodiscard]] std::error_code Close(FileHandle h);
  // Identity and stamps as the file system has them now. The first call
  // on a handle, before any read of it, answers with the forced look its
  // open took (the one that proved it the listed file): nothing of the file
  // was used between the two, so that look is the handle's identity at its
  // open as a fresh one would be, a call earlier. Any later call, and every
  // call once the file has been read, looks afresh.
  DosResult<FileIdentity> IdentifyOpen(FileHandle h);
  // How long until the stamps of `identity`, taken of `h`, have settled
  // (dos/file_services.h); its file system's kind learnt once per device.
  DosResult<int64_t> NanosecondsUntilSettled(FileHandle h,
                                             const FileIdentity& identity);
  // Forgets the kinds of file systems learnt unless `mount_epoch`
  // (FolderListingCache::MountEpoch) is the one they were learnt under.
  void FollowMounts(uint64_t mount_epoch) { stamp_kinds_.FollowMounts(mount_epoch); }

 private:
  // The descriptor of a handle given out and not closed, or invalid handle.
  DosResult<int> Descriptor(FileHandle h) const;

  // Marks `fd` given out, its open's look `at_open` kept for its first
  // IdentifyOpen; takes the mark off, false when it had none.
  void Mark(int fd, const FileIdentity& at_open);
  bool Unmark(int fd);

  PathResolver& resolver_;
  DescriptorClosers& closers_;
  size_t flag_count_ = 0;
  std::unique_ptr<std::atomic<bool>[]> open_flags_;  // by descriptor
  // The look each open took, and whether its first IdentifyOpen is still to
  // come with no read between (numbers below flag_count_ only; the others
  // always look afresh). Written by the opening thread before its mark,
  // read by the one thread using the handle.
  std::unique_ptr<FileIdentity[]> open_looks_;
  std::unique_ptr<std::atomic<bool>[]> look_pending_;
  mutable std::mutex beyond_lock_;
  std::set<int> open_beyond_;  // numbers from flag_count_ up
  StampFileSystems stamp_kinds_;
};

}  // namespace dupereap
