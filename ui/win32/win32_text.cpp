/*
 * Converts between code page 932 and UTF-16 in two passes: a call without a buffer returns the
 * length, and a second fills a string of that size. Empty input returns early, because the Windows
 * calls treat a zero length as an error.
 */
#include "ui/vcl/win32_text.h"

#include <windows.h>

namespace dupereap::vcl {

namespace {
constexpr UINT kShiftJis = 932;
}

std::wstring WideOfSjis(std::string_view sjis) {
  if (sjis.empty()) return {};
  const int size = static_cast<int>(sjis.size());
  const int n = MultiByteToWideChar(kShiftJis, 0, sjis.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(kShiftJis, 0, sjis.data(), size, wide.data(), n);
  return wide;
}

std::string SjisOfWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // Without WC_NO_BEST_FIT_CHARS Windows would put in similar-looking characters instead of '?'.
  const int n = WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(),
                                    size, nullptr, 0, "?", nullptr);
  std::string sjis(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(kShiftJis, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                      sjis.data(), n, "?", nullptr);
  return sjis;
}

}  // namespace dupereap::vcl
