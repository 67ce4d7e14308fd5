// The DOS attribute byte of a host entry. Read-only is the owner's write bit;
// hidden, system and archive come from the user.DOSATTRIB extended attribute
// in the text form Samba reads and writes ("0x22"); a name that begins with
// "." counts as hidden unless that attribute is present and says otherwise.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dupereap {

// The bits of a user.DOSATTRIB value: "0x" and hex digits at its start (the
// text form; Samba's binary form begins with the same text). Nothing when the
// value does not begin so.
std::optional<uint8_t> ParseDosAttrib(std::string_view value);

// The user.DOSATTRIB value for `attr`: "0x" and lower-case hex digits.
std::string FormatDosAttrib(uint8_t attr);

// The attribute byte of the entry at `host_path` whose lstat is `st` and
// whose DOS name is `dos_name`. One extended-attribute read.
uint8_t ReadDosAttributes(const std::string& host_path, const struct stat& st,
                          std::string_view dos_name);

// Sets the attribute byte of the entry at `host_path`: hidden, system and
// archive into user.DOSATTRIB, read-only through the write bits (set: no one
// may write; cleared: the owner may). Returns 0 or the negated DOS code;
// where the file system keeps no extended attributes, the request succeeds
// only when the hidden and system bits it asks for are what the entry shows
// without them.
int WriteDosAttributes(const std::string& host_path, const struct stat& st,
                       std::string_view dos_name, int attr);

}  // namespace dupereap
