// UTF-8 and UTF-16, the two forms of a host name: the program's text is
// UTF-8 (and CP932 above the services), the Win32 calls take UTF-16.
//
// Both ways are strict. A host name is UTF-16 as the file system keeps it,
// which need not be valid: an unpaired surrogate has no UTF-8 form, and a
// name that holds one is left out of the view rather than shown under a
// name that leads back to another.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dupereap::win32 {

// UTF-16 of a UTF-8 text; nothing for an invalid byte sequence.
std::optional<std::wstring> WideOfUtf8(std::string_view utf8);
// UTF-8 of a UTF-16 text; nothing for an unpaired surrogate.
std::optional<std::string> Utf8OfWide(std::wstring_view wide);
// UTF-8 for messages: an unpaired surrogate becomes U+FFFD. Never fails.
std::string Utf8ForDisplay(std::wstring_view wide);

}  // namespace dupereap::win32
