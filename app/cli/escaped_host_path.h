// A host path as one line of a terminal can show it, for the lines the tool
// tells on standard error: a path may hold any byte but NUL and '/', and a
// line that shows it must be that path's only reading.
#pragma once

#include <string>
#include <string_view>

namespace dupereap::cli {

// `path` with each control byte, each byte that is no UTF-8 and the
// backslash as "\xNN" (the backslash as "\\"). Where the backslash is the
// system's separator, which no name holds (HostNamesHoldBackslash), it
// stays as it is.
std::string EscapedHostPath(std::string_view path);

}  // namespace dupereap::cli
