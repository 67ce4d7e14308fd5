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

// The JIS forms of characters CP932 holds only once: iconv turns each into
// the byte pair of its Windows twin, and that pair comes back as the twin.
// Japanese Linux input methods type the JIS forms (WAVE DASH for 〜), so the
// names users have hold them. The twin's byte pair names the file in DOS; a
// folder holding both forms of one name gives them one DOS name, and the
// view leaves both out as it does names equal ignoring case. YEN SIGN has no
// entry: its CP932 form is 0x5C, the path separator.
struct JisVariant {
  std::string_view jis;   // UTF-8, as Linux has it
  std::string_view twin;  // UTF-8 of what the byte pair converts back to
};
// Checked against glibc's CP932 in the tests.
constexpr JisVariant kJisVariants[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // 〜 WAVE DASH as ～: 81 60
    {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // − MINUS SIGN as －: 81 7C
    {"\xE2\x80\x94", "\xE2\x80\x95"},  // — EM DASH as ― (BAR): 81 5C
    {"\xE2\x80\x96", "\xE2\x88\xA5"},  // ‖ DOUBLE VERTICAL LINE as ∥: 81 61
    {"\xC2\xA2", "\xEF\xBF\xA0"},      // ¢ CENT SIGN as ￠: 81 91
    {"\xC2\xA3", "\xEF\xBF\xA1"},      // £ POUND SIGN as ￡: 81 92
    {"\xC2\xAC", "\xEF\xBF\xA2"},      // ¬ NOT SIGN as ￢: 81 CA
};

// `host_name` with every JIS form replaced by its twin. Each form starts
// with a UTF-8 lead byte and is a whole character, so a match is always a
// character of its own; bytes that are no UTF-8 stay as they are and still
// fail the conversion.
std::string WithTwinsOfJisVariants(std::string_view host_name) {
  std::string out;
  out.reserve(host_name.size() + 4);
  size_t i = 0;
  while (i < host_name.size()) {
    const JisVariant* found = nullptr;
    if (static_cast<unsigned char>(host_name[i]) >= 0xC2) {
      for (const JisVariant& v : kJisVariants) {
        if (host_name.substr(i, v.jis.size()) == v.jis) {
          found = &v;
          break;
        }
      }
    }
    if (found != nullptr) {
      out += found->twin;
      i += found->jis.size();
    } else {
      out += host_name[i++];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> DosNameOfHostName(std::string_view host_name) {
  if (host_name.empty() || host_name == "." || host_name == "..") {
    return std::nullopt;
  }
  // The strict round trip, on the name with its JIS forms as their twins:
  // every other character must come back as the very same UTF-8.
  std::optional<std::string> dos =
      Utf8ToCp932(WithTwinsOfJisVariants(host_name));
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

LeftOutCause WhyNoDosName(std::string_view host_name) {
  if (IsNulDeviceName(host_name)) return LeftOutCause::kForbiddenName;
  for (const char c : host_name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80 && IsForbiddenSingleByte(b)) {
      return LeftOutCause::kForbiddenName;
    }
  }
  return LeftOutCause::kNoShiftJisForm;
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
