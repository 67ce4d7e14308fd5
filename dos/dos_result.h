// How a step of the DOS file services fails, on every system: a
// std::error_code of the DOS category, whose value is the DOS code the
// contract (dos/file_services.h) reports, and DosResult<T>, a value or the
// error that kept it from being had.
//
// The host layers meet failures in several forms: the host's own codes
// (errno, GetLastError), the codes of dos/dos_error.h, the contract's negated
// codes and its IOError raises. Each becomes one of these where it is met,
// so that a step can be passed on, told apart or replaced without knowing
// its origin. A host code is turned into its DOS code right where it arises
// (dos/posix/dos_result.h, dos/win32/win32_errors.h), because only there is
// it known whether the path's last name was sought as a file or as a folder
// on the way. The contract's own forms are made from these once, by the
// functions at the end of this file, which the fronts call.
//
// Running out of memory has no DOS code the contract reports: it is kept as
// DOS's own "insufficient memory" (8), which the contract's boundary raises
// as OutOfMemoryError whatever form the call otherwise reports in.
#pragma once

#include <cassert>
#include <optional>
#include <system_error>
#include <utility>

#include "dos/dos_error.h"

namespace dupereap {

// DOS's "insufficient memory": the host's ENOMEM or ERROR_OUTOFMEMORY, never
// shown as a code.
inline constexpr int kDosInsufficientMemory = 8;

// The category of DOS codes; message() is the error box's Shift-JIS text.
const std::error_category& DosCategory();

// The error of a DOS code (dos/dos_error.h); no error for 0.
inline std::error_code DosError(int dos_code) {
  return std::error_code(dos_code, DosCategory());
}

inline bool IsOutOfMemory(const std::error_code& error) {
  return error == DosError(kDosInsufficientMemory);
}

// A value, or the error that kept it from being had.
template <typename T>
class DosResult {
 public:
  DosResult(T value) : value_(std::move(value)) {}
  // `error` must be an error: a result is a value or a failure.
  DosResult(std::error_code error) : error_(error) { assert(error_); }

  bool ok() const { return !error_; }
  const std::error_code& error() const { return error_; }

  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  std::error_code error_;
};

// The contract's forms, made at the fronts only.

// Raises `error`: OutOfMemoryError for memory that ran out, else IOError.
[[noreturn]] inline void RaiseDosError(const std::error_code& error) {
  if (IsOutOfMemory(error)) throw OutOfMemoryError();
  throw IOError(error.value());
}

inline void RaiseOnError(const std::error_code& error) {
  if (error) RaiseDosError(error);
}

template <typename T>
T ValueOrRaise(DosResult<T> result) {
  if (!result.ok()) RaiseDosError(result.error());
  return std::move(*result);
}

// 0, or the negated DOS code; memory that ran out is raised all the same.
inline int NegatedCode(const std::error_code& error) {
  if (!error) return 0;
  if (IsOutOfMemory(error)) throw OutOfMemoryError();
  return -error.value();
}

}  // namespace dupereap
