// Host paths and what the file system tells of the file a handle holds.
//
// Every host path the services build is in the "\\?\" form ("\\?\C:\a",
// "\\?\UNC\server\share\a"): the system takes it as it stands, of any
// length, without turning "a." into "a", "con" into a device, or '/' into a
// separator. It is built only from a drive's own folder and the host names
// its views list, never from a path a user typed.
//
// A file's identity is its volume's serial number and its file index
// (GetFileInformationByHandle): the pair the system itself compares files
// by. ReFS gives 128-bit file ids that the index may not hold; there the
// pair can in principle name two files alike, which errs on the side of
// refusing an erasure (the same file under both paths), never of allowing
// one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/file_services.h"

namespace dupereap::win32 {

// The "\\?\" form of an absolute Windows path ("C:\a", "\\server\share",
// "\\?\C:\a"), '/' read as '\', without a trailing separator but at a
// drive's root ("\\?\C:\").
std::wstring ExtendedPathOf(std::wstring_view windows_path);
// `name` inside the host folder `folder`.
std::wstring JoinHostPath(const std::wstring& folder, std::wstring_view name);
// The path without its "\\?\" prefix ("C:\a", "\\server\share\a"), UTF-8,
// for messages and for the left-out entries' paths.
std::string DisplayPathOf(const std::wstring& extended_path);

// Nanoseconds since 1970-01-01 of a FILETIME-like count of 100 ns since
// 1601-01-01.
int64_t NanosecondsOfFileTime(uint64_t hundreds_since_1601);
uint64_t HundredsOf(const FILETIME& t);
uint64_t HundredsOf(const LARGE_INTEGER& t);

// What the file system says of the file a handle holds.
struct HandleFacts {
  FileIdentity identity;
  DWORD attributes = 0;
  DWORD links = 0;
};
// The facts of `h`; false (and GetLastError) when the system refuses.
bool FactsOfHandle(HANDLE h, HandleFacts& out);

// A handle closed when it goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE h) : h_(h) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(OwnedHandle&& o) noexcept : h_(o.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = o.Release();
    }
    return *this;
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  HANDLE Release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  void Reset() {
    if (ok()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Opens the entry at `path` to ask about it: attribute access only, every
// share mode (so that no open of anyone else is refused or refuses this),
// folders too, and the entry itself rather than what a reparse point leads
// to unless `follow` (as for a drive's own folder).
OwnedHandle OpenToQuery(const std::wstring& path, bool follow);

}  // namespace dupereap::win32
