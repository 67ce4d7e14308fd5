/*
 * Gives DOS codes a std::error_category of their own, so that they travel as std::error_code, and
 * builds such errors from errno.
 */
#include "dos/posix/dos_result.h"

#include <cerrno>
#include <string>

#include "dos/dos_error.h"
#include "dos/posix/dos_errno.h"

namespace dupereap {

namespace {

class DosErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "dos"; }
  std::string message(int code) const override {
    return code == kDosInsufficientMemory ? OutOfMemoryError().Message()
                                          : IOErrorMessage(code);
  }
};

}  // namespace

const std::error_category& DosCategory() {
  // Error codes compare equal only when their categories are the same object, so callers must all
  // get this single instance, built on first use.
  static const DosErrorCategory category;
  return category;
}

std::error_code DosErrorOfErrno(int err, bool names_file) {
  if (err == ENOMEM) return DosError(kDosInsufficientMemory);
  return DosError(DosCodeOfErrno(err, names_file));
}

std::error_code DosErrorOfLastErrno(bool names_file) {
  return DosErrorOfErrno(errno, names_file);
}

}  // namespace dupereap
