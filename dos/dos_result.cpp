/*
 * Gives DOS error codes their std::error_category, with message text taken from the program's own
 * error classes.
 */
#include "dos/dos_result.h"

#include <string>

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
  // Error codes compare their categories by address, so the one instance shared by all callers is
  // what makes equal DOS codes compare equal.
  static const DosErrorCategory category;
  return category;
}

}  // namespace dupereap
