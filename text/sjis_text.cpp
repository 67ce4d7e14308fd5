/*
 * Case and path rules on Shift-JIS bytes. Where a single byte must be told from half of a
 * double-byte character, the functions walk the text with ForEachChar; UpperCase and
 * EqualIgnoringCase go byte by byte instead. The walk has to start at the beginning of a text,
 * since what a byte means depends on the bytes before it.
 */
#include "text/sjis_text.h"

namespace dupereap {

namespace {

// Calls `f(offset, length)` for each character of `s`, from the left. A lead
// byte at the very end stands alone (length 1).
template <typename F>
void ForEachChar(std::string_view s, F&& f) {
  size_t i = 0;
  while (i < s.size()) {
    size_t len =
        IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2
                                                                          : 1;
    f(i, len);
    i += len;
  }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool EndsWithOwnBackslash(std::string_view s) {
  bool last_is_backslash = false;
  ForEachChar(s, [&](size_t i, size_t len) {
    // Overwritten for each character, so the last one decides; an empty text leaves it false.
    last_is_backslash = len == 1 && s[i] == '\\';
  });
  return last_is_backslash;
}

std::string FolderPart(std::string_view path) {
  // For "c:\work\old" it moves to 2, 3 and then 8, which keeps "c:\work\".
  size_t end = 0;  // one past the last ':' or '\' of its own
  ForEachChar(path, [&](size_t i, size_t len) {
    if (len == 1 && (path[i] == ':' || path[i] == '\\')) end = i + 1;
  });
  return std::string(path.substr(0, end));
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  // The walk reads `s` while `out` changes; both have the same length, so the offsets agree.
  ForEachChar(s, [&](size_t i, size_t len) {
    if (len == 1 && out[i] >= 'A' && out[i] <= 'Z') {
      out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
  });
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string DecimalText(int64_t value) { return std::to_string(value); }

std::vector<std::string> SplitAtSeparators(std::string_view path) {
  // Starts with one empty part, so back() is valid from the first character and an empty path
  // gives one empty component.
  std::vector<std::string> parts(1);
  ForEachChar(path, [&](size_t i, size_t len) {
    if (len == 1 && IsSeparator(path[i])) {
      parts.emplace_back();
    } else {
      parts.back().append(path.substr(i, len));
    }
  });
  return parts;
}

}  // namespace dupereap
