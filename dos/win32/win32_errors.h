// The DOS codes of the system's refusals.
//
// Most Win32 errors have a DOS twin of the same number and meaning; the rest
// take the codes the POSIX layer gives their errno twins (the host's I/O
// error, name too long, any other failure), so that a log reads the same on
// both systems. As there, whether a missing name is a missing file (2) or a
// missing path (3) depends on whether the name was sought as the path's
// last one: the system itself says ERROR_FILE_NOT_FOUND for a missing folder
// at the end of a path, which DOS calls a missing path.
//
// The layer's error model is the one of dos/dos_result.h, as on POSIX:
// its pieces return the DOS error of a refusal (std::error_code,
// DosResult<T>), and only the front makes the contract's forms of it.
#pragma once

#include <windows.h>

#include <system_error>

#include "dos/dos_error.h"
#include "dos/dos_result.h"

namespace dupereap::win32 {

// The DOS code of the Win32 error `error`.
int DosCodeOfWin32Error(DWORD error, bool names_file);

// The DOS error of the Win32 error `error` (insufficient memory included).
inline std::error_code DosErrorOfWin32(DWORD error, bool names_file) {
  return DosError(DosCodeOfWin32Error(error, names_file));
}

// The DOS error of the Win32 error left by the call that just failed.
inline std::error_code DosErrorOfLastWin32(bool names_file) {
  return DosErrorOfWin32(GetLastError(), names_file);
}

}  // namespace dupereap::win32
