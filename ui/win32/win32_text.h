// The edge between the program's Shift-JIS text and the UTF-16 of the
// Windows API's wide-character calls, by Windows' own code page 932 tables.
// Text crosses it only inside the control layer.
#pragma once

#include <string>
#include <string_view>

namespace dupereap::vcl {

// Shift-JIS to UTF-16; bytes without a CP932 meaning show as U+30FB or
// U+FFFD, as Windows converts them.
std::wstring WideOfSjis(std::string_view sjis);

// UTF-16 to Shift-JIS; a character that CP932 cannot hold becomes '?'.
std::string SjisOfWide(std::wstring_view wide);

}  // namespace dupereap::vcl
