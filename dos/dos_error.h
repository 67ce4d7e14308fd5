// The program's exceptions. Failures travel as exceptions whose message is
// Shift-JIS text, shown as it stands in the window's error box.
#pragma once

#include <exception>
#include <string>

namespace dupereap {

// DOS error codes the program meets.
namespace dos {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kInvalidDrive = 15;
constexpr int kCurrentDirectory = 16;  // remove directory of a current dir
constexpr int kNoMoreFiles = 18;
constexpr int kNotReady = 21;
constexpr int kSharingViolation = 32;
constexpr int kReadBeyondEnd = 100;
constexpr int kDiskFull = 101;
constexpr int kNotANumber = 106;
// Host failures that DOS has no code for; shown as "I/O エラー (N)".
constexpr int kHostIoError = 150;
constexpr int kHostNameTooLong = 151;
constexpr int kHostOther = 152;
}  // namespace dos

// Base of every exception of the program; Message() is Shift-JIS.
class Error : public std::exception {
 public:
  explicit Error(std::string sjis_message);
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Message chosen by the DOS code, as the error box shows it.
std::string IOErrorMessage(int dos_code);

// An I/O error raised by the file services, carrying its DOS code.
class IOError : public Error {
 public:
  explicit IOError(int dos_code);
  int Code() const { return code_; }

 private:
  int code_;
};

// No memory left: "メモリが足りません".
class OutOfMemoryError : public Error {
 public:
  OutOfMemoryError();
};

// The Shift-JIS message of any exception as the error box shows it (without
// the final "。"): Error's own message, "メモリが足りません" for
// std::bad_alloc, and what() for anything else.
std::string ExceptionMessage(const std::exception& e);

}  // namespace dupereap
