#include "text/cp932.h"

#include "text/cp932_conversion.h"

#include <cstdio>
#include <cstdlib>

namespace dupereap {

namespace {

// ASCII is the same bytes in CP932 and UTF-8, both ways (0x5C is the
// backslash and 0x7E the tilde in CP932), and most names are ASCII alone.
bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8) && utf8.find('\0') == std::string_view::npos) {
    return std::string(utf8);
  }
  auto cp932 = ConvertUtf8ToCp932(utf8);
  if (!cp932) return std::nullopt;
  auto back = ConvertCp932ToUtf8(*cp932);
  if (!back || *back != utf8) return std::nullopt;
  return cp932;
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932) && cp932.find('\0') == std::string_view::npos) {
    return std::string(cp932);
  }
  auto utf8 = ConvertCp932ToUtf8(cp932);
  if (!utf8) return std::nullopt;
  auto back = ConvertUtf8ToCp932(*utf8);
  if (!back || *back != cp932) return std::nullopt;
  return utf8;
}

std::string Sjis(std::string_view utf8_literal) {
  auto cp932 = Utf8ToCp932(utf8_literal);
  if (!cp932) {
    std::fprintf(stderr, "dupereap: text without a CP932 form: %.*s\n",
                 static_cast<int>(utf8_literal.size()), utf8_literal.data());
    std::abort();
  }
  return *cp932;
}

std::string ToUtf8ForDisplay(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  if (auto whole = ConvertCp932ToUtf8(cp932)) return *whole;
  // Convert character by character; what does not convert becomes U+FFFD.
  std::string out;
  size_t i = 0;
  while (i < cp932.size()) {
    unsigned char b = static_cast<unsigned char>(cp932[i]);
    size_t len = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) &&
                         i + 1 < cp932.size()
                     ? 2
                     : 1;
    if (auto one = ConvertCp932ToUtf8(cp932.substr(i, len))) {
      out += *one;
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += len;
  }
  return out;
}

bool OpenCp932Conversions() { return OpenCp932ConversionTables(); }

namespace {

// The main thread's conversions, opened before main() while descriptors are
// surely free: every program that converts gets them, tests included.
[[maybe_unused]] const bool opened_at_start = OpenCp932Conversions();

}  // namespace

}  // namespace dupereap
