// The files opened for reading, and the calls that read them.
//
// A handle is the host's file descriptor itself, kept in a table so that a
// handle this layer did not give out, or gave out and closed, is refused as
// an invalid handle rather than reaching some other descriptor of the
// process. Only entries of the view are opened: plain files, never through
// a link, never a FIFO that would block the open, and the NUL device.
//
// The table is guarded by a lock of its own, so that the handle calls
// (FileSize, Eof, BlockRead, IdentifyOpen, Close) need no other: several
// threads may read their own open files at once, each handle used by one
// thread at a time. OpenRead goes through the path resolver, which the
// caller guards; the opening itself (OpenFound) needs no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "dos/file_services.h"
#include "dos/posix/dos_result.h"
#include "dos/posix/path_resolver.h"

namespace dupereap {

class OpenFiles {
 public:
  explicit OpenFiles(PathResolver& resolver) : resolver_(resolver) {}
  // Closes whatever is still open.
  ~OpenFiles();
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  // The process-wide open mode: kept, though only reading is ever asked
  // for and a file is opened for reading whatever it is.
  void SetMode(int mode) { mode_.store(mode, std::memory_order_relaxed); }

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
  // Identity and stamps as the file system has them now.
  DosResult<FileIdentity> IdentifyOpen(FileHandle h) const;

 private:
  // The descriptor of a handle given out and not closed, or invalid handle.
  DosResult<int> Descriptor(FileHandle h) const;

  PathResolver& resolver_;
  mutable std::mutex table_;
  std::set<int> open_;  // guarded by table_
  std::atomic<int> mode_{0};
};

}  // namespace dupereap
