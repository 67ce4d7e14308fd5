// The CP932 conversions through the Windows code page calls: strict both
// ways (an invalid byte or UTF-8 sequence fails, and no character is
// replaced by a look-alike or the default character).
#include <windows.h>

#include "text/cp932_conversion.h"

namespace dupereap {

namespace {

constexpr UINT kCp932 = 932;

// UTF-16 of `bytes` in `code_page`; nothing for any invalid byte.
std::optional<std::wstring> Widen(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int length = static_cast<int>(bytes.size());
  int wide = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                 length, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(wide), L'\0');
  if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                          length, out.data(), wide) != wide) {
    return std::nullopt;
  }
  return out;
}

// `wide` in `code_page`; nothing when a character has no form there.
std::optional<std::string> Narrow(UINT code_page, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  // UTF-8 refuses unpaired surrogates; CP932 refuses what it cannot hold
  // (no best fit, and the default character would be a silent '?').
  const DWORD flags =
      code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* used_default = code_page == CP_UTF8 ? nullptr : &defaulted;
  int narrow = WideCharToMultiByte(code_page, flags, wide.data(), length,
                                   nullptr, 0, nullptr, used_default);
  if (narrow <= 0 || defaulted) return std::nullopt;
  std::string out(static_cast<size_t>(narrow), '\0');
  if (WideCharToMultiByte(code_page, flags, wide.data(), length, out.data(),
                          narrow, nullptr, used_default) != narrow ||
      defaulted) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::string> ConvertUtf8ToCp932(std::string_view utf8) {
  auto wide = Widen(CP_UTF8, utf8);
  if (!wide) return std::nullopt;
  return Narrow(kCp932, *wide);
}

std::optional<std::string> ConvertCp932ToUtf8(std::string_view cp932) {
  auto wide = Widen(kCp932, cp932);
  if (!wide) return std::nullopt;
  return Narrow(CP_UTF8, *wide);
}

// The code page tables are the system's own and always there.
bool OpenCp932ConversionTables() { return IsValidCodePage(kCp932) != 0; }

}  // namespace dupereap
