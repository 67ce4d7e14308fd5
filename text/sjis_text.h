// Text rules for Shift-JIS path strings, shared by every part of the program.
//
// All text inside the program is Shift-JIS (code page 932) bytes held in
// std::string. A byte in 0x81..0x9F or 0xE0..0xFC opens a double-byte
// character and takes the next byte along, whatever that byte is; so a 0x5C
// that follows a lead byte is part of a name, never a separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dupereap {

// True for a byte that opens a double-byte character.
inline bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when `s` ends with a backslash that is a character of its own (not the
// second byte of a double-byte character).
bool EndsWithOwnBackslash(std::string_view s);

// Everything up to and including the last ':' or backslash that is a
// character of its own; empty when there is none.
std::string FolderPart(std::string_view path);

// Every byte a..z becomes A..Z; nothing else changes (second bytes of
// double-byte characters are folded too, as the case-blind tests require).
std::string UpperCase(std::string_view s);

// Every single-byte character A..Z becomes a..z; double-byte characters are
// stepped over whole, so that no name turns into another name.
std::string LowerCase(std::string_view s);

// Same length, and the same bytes once every byte a..z is read as A..Z.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Decimal text of an integer: digits only, '-' for negatives, no padding.
std::string DecimalText(int64_t value);

// The components of a path split at every '\' or '/' that is a character of
// its own. Empty components (leading, doubled or trailing separators) are
// kept, so that joining the parts with '\' gives the path back when it uses
// only backslashes.
std::vector<std::string> SplitAtSeparators(std::string_view path);

}  // namespace dupereap
