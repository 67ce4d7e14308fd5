// Conversion between the program's Shift-JIS text (code page 932) and the
// host's UTF-8, for names crossing the edge to the host file system and for
// text crossing to the window system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dupereap {

// CP932 bytes of a UTF-8 text, or nothing when the text does not convert or
// does not convert back to the very same UTF-8 bytes.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// UTF-8 of a CP932 text, or nothing when it does not convert or does not
// convert back to the very same CP932 bytes.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);

// CP932 of a UTF-8 literal written in the program's sources. Aborts the
// program when the literal has no CP932 form (a programming error).
std::string Sjis(std::string_view utf8_literal);

// UTF-8 for display: bytes that do not convert become U+FFFD. Never fails.
std::string ToUtf8ForDisplay(std::string_view cp932);

// Opens the conversions of the calling thread ahead of their first use:
// iconv opens files to load its tables, and an error message (too many open
// files, say) must still convert when no file descriptor is left. False when
// they cannot be opened.
bool OpenCp932Conversions();

}  // namespace dupereap
