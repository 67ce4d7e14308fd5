// The files opened for reading, and the calls that read them.
//
// A FileHandle is a slot of a fixed table of system handles, so that a
// handle this layer did not give out, or gave out and closed, is refused as
// an invalid handle rather than reaching some other handle of the process.
// The slots are atomic, so the handle calls (FileSize, Eof, BlockRead,
// IdentifyOpen, Close) take no lock: workers read their own files side by
// side, each handle used by one thread at a time. Only the search for a
// free slot takes a lock of its own.
//
// Only entries of the view are opened: plain files, never through a
// reparse point (FILE_FLAG_OPEN_REPARSE_POINT opens the entry itself, and
// one that turned into a reparse point since it was listed is refused),
// and the NUL device, the system's own "\\.\NUL".
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "dos/dos_result.h"
#include "dos/file_services.h"
#include "dos/settled_stamps.h"
#include "dos/win32/path_resolver.h"

namespace dupereap::win32 {

class OpenFiles {
 public:
  OpenFiles();
  ~OpenFiles();  // closes whatever is still open
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  // What OpenRead opens: the walk's errors, access denied for a folder or
  // a root.
  static DosResult<Target> Find(PathResolver& resolver,
                                const std::string& path);
  // Opens what Find found: needs no lock of the views. File not found for
  // an entry that is no longer a plain file, too many open files, and the
  // system's refusals.
  DosResult<FileHandle> OpenFound(const Target& t);

  // Each refuses a handle not given out, or closed, as an invalid handle.
  DosResult<int64_t> FileSize(FileHandle h) const;
  DosResult<bool> Eof(FileHandle h) const;
  DosResult<size_t> BlockRead(FileHandle h, void* buffer, size_t count) const;
  [[nodiscard]] std::error_code Close(FileHandle h);
  DosResult<FileIdentity> IdentifyOpen(FileHandle h) const;
  // How long until the stamps of `identity`, taken of `h`, have settled
  // (dos/file_services.h): FAT, FAT32 and exFAT volumes (by their file
  // system's name, learnt once per volume serial) keep 2 s; elsewhere the
  // stamps are the system time, whose tick is the granularity.
  DosResult<int64_t> NanosecondsUntilSettled(FileHandle h,
                                             const FileIdentity& identity);

 private:
  static constexpr size_t kSlots = 16384;
  struct Slot {
    std::atomic<HANDLE> handle{nullptr};
    std::atomic<bool> nul{false};
  };
  // The slot of a handle given out and not closed, or invalid handle.
  DosResult<const Slot*> SlotOf(FileHandle h) const;

  std::unique_ptr<Slot[]> slots_;
  std::mutex claim_lock_;
  size_t next_free_hint_ = 0;
  std::mutex kinds_lock_;
  std::unordered_map<uint64_t, StampFileSystem> kinds_;  // by volume serial
};

}  // namespace dupereap::win32
