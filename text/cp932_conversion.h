// One strict conversion each way between CP932 and UTF-8, as the host system
// does it: glibc's iconv on POSIX systems, the code page calls on Windows.
// No round trip is checked here (text/cp932.h does that); nothing comes back
// on any failure: a byte or character with no form on the other side.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dupereap {

std::optional<std::string> ConvertUtf8ToCp932(std::string_view utf8);
std::optional<std::string> ConvertCp932ToUtf8(std::string_view cp932);

// Loads what the conversions need ahead of their first use, for the calling
// thread. False when it cannot be loaded.
bool OpenCp932ConversionTables();

}  // namespace dupereap
