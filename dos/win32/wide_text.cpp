/*
 * Converts between UTF-8 and UTF-16 by calling the system twice, first to measure and then to fill
 * a string of exactly that length.
 */
#include "dos/win32/wide_text.h"

#include <windows.h>

namespace dupereap::win32 {

std::optional<std::wstring> WideOfUtf8(std::string_view utf8) {
  // The system call fails on a length of zero, which would otherwise read as invalid text.
  if (utf8.empty()) return std::wstring();
  const int length = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    length, nullptr, 0);
  // With the strict flag, an invalid sequence makes the measuring call return 0.
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length,
                          out.data(), n) != n) {
    return std::nullopt;
  }
  return out;
}

namespace {

std::optional<std::string> Narrow(std::wstring_view wide, DWORD flags) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, flags, wide.data(), length,
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  if (WideCharToMultiByte(CP_UTF8, flags, wide.data(), length, out.data(), n,
                          nullptr, nullptr) != n) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::string> Utf8OfWide(std::wstring_view wide) {
  return Narrow(wide, WC_ERR_INVALID_CHARS);
}

std::string Utf8ForDisplay(std::wstring_view wide) {
  // Without the strict flag the system substitutes unpaired surrogates; should the conversion fail
  // all the same, the message gets an empty text.
  return Narrow(wide, 0).value_or(std::string());
}

}  // namespace dupereap::win32
