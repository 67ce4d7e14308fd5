// The CP932 conversions through glibc's iconv.
#include <iconv.h>

#include <cstring>
#include <vector>

#include "text/cp932_conversion.h"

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

}  // namespace

std::optional<std::string> ConvertUtf8ToCp932(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8);
}

std::optional<std::string> ConvertCp932ToUtf8(std::string_view cp932) {
  return Convert("UTF-8", "CP932", cp932);
}

bool OpenCp932ConversionTables() {
  const iconv_t failed = reinterpret_cast<iconv_t>(-1);
  return Descriptor("UTF-8", "CP932") != failed &&
         Descriptor("CP932", "UTF-8") != failed;
}

}  // namespace dupereap
