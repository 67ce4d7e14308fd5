// How a step of the DOS layer fails: a std::error_code of the DOS category,
// whose value is the DOS code the contract (dos/file_services.h) reports.
//
// The layer meets failures in several forms: the host's errno, the codes of
// dos/dos_error.h, the contract's negated codes and its IOError raises. Each
// becomes one of these where it is met, so that a step can be passed on,
// told apart or replaced without knowing its origin; the contract's own forms
// are made once, in posix_file_services.cpp. An errno is turned into its DOS
// code right where it arises, because only there is it known whether the
// path's last name was sought as a file or as a folder on the way
// (dos/posix/dos_errno.h).
//
// Running out of memory has no DOS code the contract reports: it is kept as
// DOS's own "insufficient memory" (8), which the contract's boundary raises
// as OutOfMemoryError whatever form the call otherwise reports in.
#pragma once

#include <cassert>
#include <optional>
#include <system_error>
#include <utility>

namespace dupereap {

// DOS's "insufficient memory": the host's ENOMEM, never shown as a code.
inline constexpr int kDosInsufficientMemory = 8;

// The category of DOS codes; message() is the error box's Shift-JIS text.
const std::error_category& DosCategory();

// The error of a DOS code (dos/dos_error.h); no error for 0.
inline std::error_code DosError(int dos_code) {
  return std::error_code(dos_code, DosCategory());
}

// The error of the host's `err` (errno): its DOS code as DosCodeOfErrno
// gives it, or insufficient memory for ENOMEM.
std::error_code DosErrorOfErrno(int err, bool names_file);

// The error of the errno left by the host call that just failed.
std::error_code DosErrorOfLastErrno(bool names_file);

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

}  // namespace dupereap
