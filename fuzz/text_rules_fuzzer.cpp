// Fuzzes the Shift-JIS text rules on arbitrary bytes: the rules must agree
// with one reading of the bytes into characters and with each other, because
// the folder part and the separators decide which file a path names.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "text/sjis_text.h"

namespace dupereap {
namespace {

// One character of a path: where it starts and how many bytes it has.
struct Char {
  size_t offset;
  size_t length;
};

// The reading of `s` into characters, written here independently of the
// rules under test: a lead byte takes the next byte along unless it is last.
std::vector<Char> ReadChars(std::string_view s) {
  std::vector<Char> chars;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    size_t len = lead && i + 1 < s.size() ? 2 : 1;
    chars.push_back({i, len});
    i += len;
  }
  return chars;
}

bool IsOwn(std::string_view s, const Char& c, char byte) {
  return c.length == 1 && s[c.offset] == byte;
}

bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

void CheckEndsWithOwnBackslash(std::string_view s,
                               const std::vector<Char>& chars) {
  bool expected = !chars.empty() && IsOwn(s, chars.back(), '\\');
  FUZZ_CHECK(EndsWithOwnBackslash(s) == expected);
}

void CheckFolderPart(std::string_view s, const std::vector<Char>& chars) {
  std::string folder = FolderPart(s);
  // A prefix of the path that ends at a character of its own which is ':' or
  // '\', and after which no such character follows; or empty when the path
  // has none.
  FUZZ_CHECK(folder.size() <= s.size());
  FUZZ_CHECK(s.substr(0, folder.size()) == folder);
  size_t expected_end = 0;
  for (const Char& c : chars) {
    if (IsOwn(s, c, ':') || IsOwn(s, c, '\\')) expected_end = c.offset + 1;
  }
  FUZZ_CHECK(folder.size() == expected_end);
  if (!folder.empty()) {
    std::vector<Char> folder_chars = ReadChars(folder);
    const Char& last = folder_chars.back();
    FUZZ_CHECK(IsOwn(folder, last, ':') || IsOwn(folder, last, '\\'));
    FUZZ_CHECK(FolderPart(folder) == folder);
    FUZZ_CHECK(EndsWithOwnBackslash(folder) == (folder.back() == '\\'));
  }
  // The rest is a plain name: no folder part of its own.
  FUZZ_CHECK(FolderPart(s.substr(folder.size())).empty());
}

void CheckSplit(std::string_view s, const std::vector<Char>& chars) {
  std::vector<std::string> parts = SplitAtSeparators(s);
  FUZZ_CHECK(!parts.empty());
  size_t separators = 0;
  std::string with_backslashes;
  for (const Char& c : chars) {
    if (IsOwn(s, c, '\\') || IsOwn(s, c, '/')) {
      ++separators;
      with_backslashes += '\\';
    } else {
      with_backslashes.append(s.substr(c.offset, c.length));
    }
  }
  FUZZ_CHECK(parts.size() == separators + 1);
  // Joining with '\' gives the path back, its own '/' written as '\'.
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += '\\';
    joined += parts[i];
  }
  FUZZ_CHECK(joined == with_backslashes);
  // Every part is one name: read on its own it holds no separator, so a 0x5C
  // taken along by a lead byte stays inside its name.
  for (const std::string& part : parts) {
    FUZZ_CHECK(SplitAtSeparators(part).size() == 1);
  }
  // The trailing-separator test and the last part agree.
  if (EndsWithOwnBackslash(s)) FUZZ_CHECK(parts.back().empty());
  if (parts.back().empty() && !s.empty()) {
    FUZZ_CHECK(s.back() == '\\' || s.back() == '/');
  }
  // Without ':' and '/' of their own, the folder part is every part but the
  // last joined with '\', plus a final '\'.
  bool only_backslashes = true;
  for (const Char& c : chars) {
    if (IsOwn(s, c, ':') || IsOwn(s, c, '/')) only_backslashes = false;
  }
  if (only_backslashes) {
    std::string expected;
    for (size_t i = 0; i + 1 < parts.size(); ++i) expected += parts[i] + '\\';
    FUZZ_CHECK(FolderPart(s) == expected);
  }
}

void CheckCase(std::string_view s, const std::vector<Char>& chars) {
  std::string upper = UpperCase(s);
  std::string lower = LowerCase(s);
  FUZZ_CHECK(upper.size() == s.size());
  FUZZ_CHECK(lower.size() == s.size());
  // Upper case maps every byte a..z, and only those.
  for (size_t i = 0; i < s.size(); ++i) {
    char expected = IsAsciiLower(s[i]) ? static_cast<char>(s[i] - 32) : s[i];
    FUZZ_CHECK(upper[i] == expected);
  }
  // Lower case maps single-byte A..Z only; a double-byte character never
  // changes, so the characters stay where they were.
  for (const Char& c : chars) {
    if (c.length == 2) {
      FUZZ_CHECK(lower.compare(c.offset, 2, s.substr(c.offset, 2)) == 0);
    } else {
      char b = s[c.offset];
      char expected = IsAsciiUpper(b) ? static_cast<char>(b + 32) : b;
      FUZZ_CHECK(lower[c.offset] == expected);
    }
  }
  std::vector<Char> lower_chars = ReadChars(lower);
  FUZZ_CHECK(lower_chars.size() == chars.size());
  // Both agree with each other and with the case-blind comparison.
  FUZZ_CHECK(UpperCase(lower) == upper);
  FUZZ_CHECK(UpperCase(upper) == upper);
  FUZZ_CHECK(LowerCase(lower) == lower);
  FUZZ_CHECK(EqualIgnoringCase(s, upper));
  FUZZ_CHECK(EqualIgnoringCase(s, lower));
  FUZZ_CHECK(EqualIgnoringCase(upper, lower));
  // Folding case keeps the path's structure.
  FUZZ_CHECK(FolderPart(lower) == LowerCase(FolderPart(s)));
  FUZZ_CHECK(FolderPart(lower).size() == FolderPart(s).size());
  FUZZ_CHECK(EndsWithOwnBackslash(lower) == EndsWithOwnBackslash(s));
  FUZZ_CHECK(SplitAtSeparators(lower).size() == SplitAtSeparators(s).size());
}

void CheckPair(std::string_view a, std::string_view b) {
  bool equal = EqualIgnoringCase(a, b);
  FUZZ_CHECK(equal == EqualIgnoringCase(b, a));
  FUZZ_CHECK(equal == (UpperCase(a) == UpperCase(b)));
  if (a == b) FUZZ_CHECK(equal);
  if (equal) FUZZ_CHECK(a.size() == b.size());
}

void CheckDecimalText(const uint8_t* data, size_t size) {
  if (size < sizeof(int64_t)) return;
  int64_t value;
  std::memcpy(&value, data, sizeof value);
  std::string text = DecimalText(value);
  FUZZ_CHECK(!text.empty());
  int64_t back = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), back);
  FUZZ_CHECK(ec == std::errc() && end == text.data() + text.size());
  FUZZ_CHECK(back == value);
  size_t digits_from = value < 0 ? 1 : 0;
  FUZZ_CHECK(text.size() > digits_from);
  for (size_t i = digits_from; i < text.size(); ++i) {
    FUZZ_CHECK(text[i] >= '0' && text[i] <= '9');
  }
  // No padding: a leading zero only in "0" itself.
  FUZZ_CHECK(text[digits_from] != '0' || text == "0");
}

}  // namespace
}  // namespace dupereap

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dupereap;
  std::string_view s(reinterpret_cast<const char*>(data), size);
  std::vector<Char> chars = ReadChars(s);
  CheckEndsWithOwnBackslash(s, chars);
  CheckFolderPart(s, chars);
  CheckSplit(s, chars);
  CheckCase(s, chars);
  // Two texts for the comparison: before and after the first NUL byte.
  size_t nul = s.find('\0');
  if (nul != std::string_view::npos) {
    CheckPair(s.substr(0, nul), s.substr(nul + 1));
  } else {
    CheckPair(s, LowerCase(s));
  }
  CheckDecimalText(data, size);
  return 0;
}
