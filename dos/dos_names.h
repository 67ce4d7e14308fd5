// Which host names appear in the DOS view, and under which DOS name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/file_services.h"

namespace dupereap {

// The DOS name (CP932) of a host entry named `host_name` (UTF-8), or nothing
// when the entry is left out of the view: the name does not convert to CP932
// and back, holds a byte DOS forbids in a name (\ / : * ? " < > |, control
// bytes), is "." or "..", or is "nul" in any letter case (that name is the
// NUL device in every folder, so a host file of that name could never be
// told apart from it).
//
// Seven characters that Linux writes in their JIS form convert to CP932
// but come back as their Windows twin: WAVE DASH (U+301C), MINUS SIGN
// (U+2212), EM DASH (U+2014), DOUBLE VERTICAL LINE (U+2016), CENT, POUND
// and NOT SIGN (U+00A2, U+00A3, U+00AC). They take the byte pair of that
// twin (U+FF5E, U+FF0D, U+2015, U+2225, U+FFE0, U+FFE1, U+FFE2), so
// "a〜" and "a～" get one DOS name, and a folder holding both leaves both
// out, as it does names equal ignoring case. YEN SIGN (U+00A5) stays out:
// its CP932 form is the path separator.
std::optional<std::string> DosNameOfHostName(std::string_view host_name);

// Why DosNameOfHostName refuses `host_name`: a byte DOS forbids (told by
// the host name itself: every byte below 0x80 of a UTF-8 name is its own
// character, and CP932 keeps those bytes as they are) or the NUL device's
// name; any other refusal is a name that does not convert to CP932 and back
// (a broken UTF-8 byte, a character without a CP932 form, the yen sign
// whose CP932 form is the separator).
LeftOutCause WhyNoDosName(std::string_view host_name);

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
