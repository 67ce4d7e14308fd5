// Fuzzes the conversion between CP932 and UTF-8: whatever converts must
// convert back to the very same bytes, and nothing else may be accepted,
// since a name that changes on its way to the host names another file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/cp932.h"

namespace dupereap {
namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp > 0x10FFFF) return false;
    i += len;
  }
  return true;
}

bool IsLead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The single-byte ASCII characters of a CP932 text, in order, read with the
// program's lead-byte rule.
std::string OwnAsciiOfCp932(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len = IsLead(b) && i + 1 < s.size() ? 2 : 1;
    if (len == 1 && b < 0x80) out += s[i];
    i += len;
  }
  return out;
}

std::string AsciiOfUtf8(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x80) out += c;
  }
  return out;
}

// Properties of a CP932 text that converted to `utf8`.
void CheckAcceptedCp932(std::string_view cp932, const std::string& utf8) {
  FUZZ_CHECK(IsValidUtf8(utf8));
  std::optional<std::string> back = Utf8ToCp932(utf8);
  FUZZ_CHECK(back && *back == cp932);
  // The program's reading into characters is the converter's: every
  // character converts on its own, and the pieces make the whole.
  std::string pieces;
  for (size_t i = 0; i < cp932.size();) {
    unsigned char b = static_cast<unsigned char>(cp932[i]);
    size_t len = IsLead(b) && i + 1 < cp932.size() ? 2 : 1;
    std::optional<std::string> one = Cp932ToUtf8(cp932.substr(i, len));
    FUZZ_CHECK(one.has_value());
    pieces += *one;
    i += len;
  }
  FUZZ_CHECK(pieces == utf8);
  // Separators, NUL and the other ASCII bytes of a host name come only from
  // single-byte characters: a 0x5C inside a double-byte character never
  // becomes a host '\' and nothing else becomes a host '/'.
  FUZZ_CHECK(AsciiOfUtf8(utf8) == OwnAsciiOfCp932(cp932));
  FUZZ_CHECK(ToUtf8ForDisplay(cp932) == utf8);
}

void CheckCp932Input(std::string_view in) {
  std::optional<std::string> utf8 = Cp932ToUtf8(in);
  if (utf8) CheckAcceptedCp932(in, *utf8);
  // The display form never fails and is always valid UTF-8.
  FUZZ_CHECK(IsValidUtf8(ToUtf8ForDisplay(in)));
}

void CheckUtf8Input(std::string_view in) {
  std::optional<std::string> cp932 = Utf8ToCp932(in);
  if (!cp932) return;
  FUZZ_CHECK(IsValidUtf8(in));
  std::optional<std::string> back = Cp932ToUtf8(*cp932);
  FUZZ_CHECK(back && *back == in);
}

// The conversions work character by character: two accepted texts joined
// are accepted, and convert to the joined results.
void CheckJoin(std::string_view a, std::string_view b) {
  auto ua = Cp932ToUtf8(a), ub = Cp932ToUtf8(b);
  if (ua && ub) {
    std::string ab = std::string(a) + std::string(b);
    auto uab = Cp932ToUtf8(ab);
    FUZZ_CHECK(uab && *uab == *ua + *ub);
  }
  auto ca = Utf8ToCp932(a), cb = Utf8ToCp932(b);
  if (ca && cb) {
    auto cab = Utf8ToCp932(std::string(a) + std::string(b));
    FUZZ_CHECK(cab && *cab == *ca + *cb);
  }
}

}  // namespace
}  // namespace dupereap

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dupereap;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  CheckCp932Input(in);
  CheckUtf8Input(in);
  size_t half = in.size() / 2;
  CheckJoin(in.substr(0, half), in.substr(half));
  return 0;
}
