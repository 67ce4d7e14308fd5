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
// The layer's error model is the one of dos/dos_result.h. Most of its
// pieces still raise IOError (RaiseWin32Error); those that report a
// DosResult take the raised errors in through DosErrorOfCall.
#pragma once

#include <windows.h>

#include <new>
#include <optional>
#include <system_error>
#include <type_traits>

#include "dos/dos_error.h"
#include "dos/dos_result.h"

namespace dupereap::win32 {

inline constexpr int kInsufficientMemory = kDosInsufficientMemory;

// The DOS code of the Win32 error `error`.
int DosCodeOfWin32Error(DWORD error, bool names_file);

// The DOS error of the Win32 error `error` (insufficient memory included).
inline std::error_code DosErrorOfWin32(DWORD error, bool names_file) {
  return DosError(DosCodeOfWin32Error(error, names_file));
}

// Raises the DOS error of `error` (IOError, or OutOfMemoryError).
[[noreturn]] void RaiseWin32Error(DWORD error, bool names_file);
// Raises the DOS error `code` (IOError, or OutOfMemoryError for 8).
[[noreturn]] void RaiseDosError(int code);

// What `step` raises as a DOS error, as one (no error when it returns):
// IOError by its code, memory that ran out as insufficient memory.
template <typename Step>
std::error_code DosErrorOfCall(Step&& step) {
  try {
    step();
  } catch (const IOError& e) {
    return DosError(e.Code());
  } catch (const OutOfMemoryError&) {
    return DosError(kDosInsufficientMemory);
  } catch (const std::bad_alloc&) {
    return DosError(kDosInsufficientMemory);
  }
  return {};
}

// The value of `step`, or what it raised as a DOS error.
template <typename Step>
auto DosResultOfCall(Step&& step) -> DosResult<std::invoke_result_t<Step>> {
  std::optional<std::invoke_result_t<Step>> value;
  const std::error_code error = DosErrorOfCall([&] { value.emplace(step()); });
  if (error) return error;
  return std::move(*value);
}

}  // namespace dupereap::win32
