#include "text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dupereap {

namespace {

// A conversion descriptor opened once per thread and direction and kept:
// iconv loads its tables at the first open, which can fail later (no file
// descriptor left), and an error message must still be made then.
iconv_t Descriptor(const char* to, const char* from) {
  struct Cached {
    const char* to;
    const char* from;
    iconv_t cd;
  };
  // Closes the thread's descriptors when the thread ends.
  struct Cache {
    std::vector<Cached> entries;
    ~Cache() {
      for (const Cached& c : entries) iconv_close(c.cd);
    }
  };
  thread_local Cache cache;
  for (const Cached& c : cache.entries) {
    if (std::strcmp(c.to, to) == 0 && std::strcmp(c.from, from) == 0) {
      return c.cd;
    }
  }
  iconv_t cd = iconv_open(to, from);
  if (cd != reinterpret_cast<iconv_t>(-1))
    cache.entries.push_back({to, from, cd});
  return cd;
}

// One strict conversion with glibc's iconv; nothing on any failure.
std::optional<std::string> Convert(const char* to, const char* from,
                                   std::string_view in) {
  iconv_t cd = Descriptor(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial shift state
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* in_ptr = const_cast<char*>(in.data());
  size_t in_left = in.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  bool ok = rc != static_cast<size_t>(-1) && in_left == 0;
  // iconv counts irreversible conversions in rc; a strict round trip is
  // checked by the callers, so only hard failures matter here.
  if (ok) {
    size_t flush = iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
    ok = flush != static_cast<size_t>(-1);
  }
  if (!ok) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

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
  auto cp932 = Convert("CP932", "UTF-8", utf8);
  if (!cp932) return std::nullopt;
  auto back = Convert("UTF-8", "CP932", *cp932);
  if (!back || *back != utf8) return std::nullopt;
  return cp932;
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932) && cp932.find('\0') == std::string_view::npos) {
    return std::string(cp932);
  }
  auto utf8 = Convert("UTF-8", "CP932", cp932);
  if (!utf8) return std::nullopt;
  auto back = Convert("CP932", "UTF-8", *utf8);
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
  if (auto whole = Convert("UTF-8", "CP932", cp932)) return *whole;
  // Convert character by character; what does not convert becomes U+FFFD.
  std::string out;
  size_t i = 0;
  while (i < cp932.size()) {
    unsigned char b = static_cast<unsigned char>(cp932[i]);
    size_t len = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) &&
                         i + 1 < cp932.size()
                     ? 2
                     : 1;
    if (auto one = Convert("UTF-8", "CP932", cp932.substr(i, len))) {
      out += *one;
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += len;
  }
  return out;
}

bool OpenCp932Conversions() {
  const iconv_t failed = reinterpret_cast<iconv_t>(-1);
  return Descriptor("UTF-8", "CP932") != failed &&
         Descriptor("CP932", "UTF-8") != failed;
}

namespace {

// The main thread's conversions, opened before main() while descriptors are
// surely free: every program that converts gets them, tests included.
[[maybe_unused]] const bool opened_at_start = OpenCp932Conversions();

}  // namespace

}  // namespace dupereap
