// Which host names appear in the DOS view, and under which DOS name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dupereap {

// The DOS name (CP932) of a host entry named `host_name` (UTF-8), or nothing
// when the entry is left out of the view: the name does not convert to CP932
// and back, holds a byte DOS forbids in a name (\ / : * ? " < > |, control
// bytes), is "." or "..", or is "nul" in any letter case (that name is the
// NUL device in every folder, so a host file of that name could never be
// told apart from it).
std::optional<std::string> DosNameOfHostName(std::string_view host_name);

// True for "nul" in any letter case: the NUL device.
bool IsNulDeviceName(std::string_view dos_name);

// The key under which names are compared ignoring letter case (every byte
// a..z read as A..Z, the same rule as the run's case-blind path tests).
std::string NameKey(std::string_view dos_name);

// Whether `dos_name` matches the last component of a search pattern, with
// DOS meanings: '*' any run of characters, '?' one character, "*.*" every
// name, and "x.*" also the name "x" without extension. Letter case is
// ignored; double-byte characters count as one.
bool MatchesDosPattern(std::string_view dos_name, std::string_view pattern);

// True when the pattern holds '*' or '?'.
bool HasWildcards(std::string_view pattern);

}  // namespace dupereap
