#include "dos/dos_names.h"

#include <vector>

#include "text/cp932.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

bool IsForbiddenSingleByte(unsigned char b) {
  if (b < 0x20 || b == 0x7F) return true;
  switch (b) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

// The characters of `s` (one or two bytes each), lead bytes taking the next.
std::vector<std::string_view> Characters(std::string_view s) {
  std::vector<std::string_view> chars;
  size_t i = 0;
  while (i < s.size()) {
    size_t len =
        IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2
                                                                         : 1;
    chars.push_back(s.substr(i, len));
    i += len;
  }
  return chars;
}

bool MatchFrom(const std::vector<std::string_view>& name, size_t n,
               const std::vector<std::string_view>& pat, size_t p) {
  while (p < pat.size()) {
    if (pat[p] == "*") {
      while (p < pat.size() && pat[p] == "*") ++p;
      if (p == pat.size()) return true;
      for (size_t k = n; k <= name.size(); ++k) {
        if (MatchFrom(name, k, pat, p)) return true;
      }
      return false;
    }
    if (n == name.size()) return false;
    if (pat[p] != "?" && pat[p] != name[n]) return false;
    ++p;
    ++n;
  }
  return n == name.size();
}

}  // namespace

std::optional<std::string> DosNameOfHostName(std::string_view host_name) {
  if (host_name.empty() || host_name == "." || host_name == "..") {
    return std::nullopt;
  }
  std::optional<std::string> dos = Utf8ToCp932(host_name);
  if (!dos || dos->empty()) return std::nullopt;
  for (std::string_view c : Characters(*dos)) {
    if (c.size() == 1 &&
        IsForbiddenSingleByte(static_cast<unsigned char>(c[0])))
      return std::nullopt;
    if (c.size() == 2 && static_cast<unsigned char>(c[1]) < 0x40) {
      return std::nullopt;  // no CP932 trail byte: not a character
    }
  }
  if (IsLeadByte(static_cast<unsigned char>(dos->back())) &&
      Characters(*dos).back().size() == 1) {
    return std::nullopt;  // a lead byte without its trail byte
  }
  if (IsNulDeviceName(*dos)) return std::nullopt;
  return dos;
}

bool IsNulDeviceName(std::string_view dos_name) {
  return EqualIgnoringCase(dos_name, "NUL");
}

std::string NameKey(std::string_view dos_name) { return UpperCase(dos_name); }

bool HasWildcards(std::string_view pattern) {
  for (std::string_view c : Characters(pattern)) {
    if (c == "*" || c == "?") return true;
  }
  return false;
}

bool MatchesDosPattern(std::string_view dos_name, std::string_view pattern) {
  std::string key_name = NameKey(dos_name);
  std::string key_pattern = NameKey(pattern);
  if (key_pattern == "*.*" || key_pattern == "*") return true;
  std::vector<std::string_view> name = Characters(key_name);
  std::vector<std::string_view> pat = Characters(key_pattern);
  if (MatchFrom(name, 0, pat, 0)) return true;
  // "x.*" names "x" too, as DOS reads a missing extension as an empty one.
  if (pat.size() >= 2 && pat[pat.size() - 2] == "." && pat.back() == "*") {
    pat.resize(pat.size() - 2);
    return MatchFrom(name, 0, pat, 0);
  }
  return false;
}

}  // namespace dupereap
