// The DOS codes of the system's refusals.
//
// Most Win32 errors have a DOS twin of the same number and meaning; the rest
// take the codes the POSIX layer gives their errno twins (the host's I/O
// error, name too long, any other failure), so that a log reads the same on
// both systems. As there, whether a missing name is a missing file (2) or a
// missing path (3) depends on whether the name was sought as the path's
// last one: the system itself says ERROR_FILE_NOT_FOUND for a missing folder
// at the end of a path, which DOS calls a missing path.
#pragma once

#include <windows.h>

namespace dupereap::win32 {

// DOS's "insufficient memory": never shown, raised as OutOfMemoryError.
inline constexpr int kInsufficientMemory = 8;

// The DOS code of the Win32 error `error`.
int DosCodeOfWin32Error(DWORD error, bool names_file);

// Raises the DOS error of `error` (IOError, or OutOfMemoryError).
[[noreturn]] void RaiseWin32Error(DWORD error, bool names_file);
// Raises the DOS error `code` (IOError, or OutOfMemoryError for 8).
[[noreturn]] void RaiseDosError(int code);

}  // namespace dupereap::win32
